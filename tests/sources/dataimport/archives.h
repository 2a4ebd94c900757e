// Small writers of the archives the report reader's tests feed it: zip
// archives built with libzip (stored or deflated, optionally encrypted) and
// gzip streams of one or more members built with zlib.
#pragma once

#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zelto::dataimport::testing {

struct Member {
  std::string name;
  std::string data;
  const char* password = nullptr;  // AES-256 when given
};

// False when libzip cannot encrypt here.
inline bool write_zip(const std::filesystem::path& path, const std::vector<Member>& members) {
  int err = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!archive) throw std::runtime_error("cannot create " + path.string());
  bool ok = true;
  for (const Member& m : members) {
    if (m.name.ends_with('/')) {
      zip_dir_add(archive, m.name.c_str(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    zip_source_t* source = zip_source_buffer(archive, m.data.data(), m.data.size(), 0);
    zip_int64_t index = zip_file_add(archive, m.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (m.password && zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index),
                                              ZIP_EM_AES_256, m.password) != 0) {
      ok = false;
    }
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return false;
  }
  return ok;
}

inline std::string gzip_member(const std::string& data) {
  z_stream s{};
  deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&s, data.size()) + 64, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace zelto::dataimport::testing

namespace zelto::dataimport::testing {

// A zip archive of one deflated member made chunk by chunk (never held
// whole), whose local and central headers declare `declared` bytes instead
// of the member's real size: the lie a hostile archive tells.
inline void write_lying_zip(const std::filesystem::path& path, const std::string& name,
                            std::size_t chunks,
                            const std::function<void(std::string&, std::size_t)>& chunk,
                            std::uint32_t declared) {
  std::ofstream out(path, std::ios::binary);
  auto u16 = [&](std::uint32_t v) { out.put(char(v & 0xFF)).put(char((v >> 8) & 0xFF)); };
  auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  auto header = [&](bool central, std::uint32_t crc, std::uint32_t packed) {
    u32(central ? 0x02014b50 : 0x04034b50);
    if (central) u16(20);
    u16(20), u16(0), u16(8), u16(0), u16(0);  // version, flags, deflate, time, date
    u32(crc), u32(packed), u32(declared), u16(static_cast<std::uint32_t>(name.size())), u16(0);
    if (central) u16(0), u16(0), u16(0), u32(0), u32(0);  // comment, disk, attributes, offset
    out << name;
  };
  header(false, 0, 0);  // rewritten once the data is known
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string in, packed(1 << 16, '\0');
  std::uint32_t crc = 0, packed_size = 0;
  for (std::size_t i = 0; i <= chunks; ++i) {
    in.clear();
    if (i < chunks) chunk(in, i);
    crc = static_cast<std::uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(in.size())));
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(packed.data());
      z.avail_out = static_cast<uInt>(packed.size());
      deflate(&z, i < chunks ? Z_NO_FLUSH : Z_FINISH);
      std::size_t n = packed.size() - z.avail_out;
      out.write(packed.data(), static_cast<std::streamsize>(n));
      packed_size += static_cast<std::uint32_t>(n);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  auto central_at = static_cast<std::uint32_t>(out.tellp());
  header(true, crc, packed_size);
  auto end_at = static_cast<std::uint32_t>(out.tellp());
  u32(0x06054b50), u16(0), u16(0), u16(1), u16(1), u32(end_at - central_at), u32(central_at);
  u16(0);
  out.seekp(0);
  header(false, crc, packed_size);
}

}  // namespace zelto::dataimport::testing
