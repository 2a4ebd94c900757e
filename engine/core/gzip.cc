#include "core/gzip.h"

#include <zlib.h>

#include <array>
#include <memory>

namespace zelto {

namespace {

// 15 window bits, plus 32: a gzip or zlib header, told apart by its bytes.
constexpr int kAnyHeader = 15 + 32;
constexpr std::size_t kChunk = 1 << 16;
constexpr std::string_view kEndsEarly = "the data ends too early";

}  // namespace

Gunzipped gunzip(std::string_view packed, const GunzipOptions& options) {
  z_stream z{};
  if (inflateInit2(&z, kAnyHeader) != Z_OK)
    throw GzipError("the decompressor did not start", false);
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  Gunzipped out;
  std::array<char, kChunk> chunk{};
  while (true) {
    z.next_out = reinterpret_cast<Bytef*>(chunk.data());
    z.avail_out = chunk.size();
    int rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_BUF_ERROR) throw GzipError(std::string(kEndsEarly), true);
    if (rc != Z_OK && rc != Z_STREAM_END) throw GzipError(z.msg ? z.msg : "bad data", false);
    std::size_t got = chunk.size() - z.avail_out;
    if (options.check) options.check(out.data.size() + got, packed.size() - z.avail_in);
    // The cap holds while inflating: nothing past it is ever made.
    if (out.data.size() + got > options.cap) {
      out.data.append(chunk.data(), options.cap - out.data.size());
      out.cut = true;
      return out;
    }
    out.data.append(chunk.data(), got);
    if (rc == Z_STREAM_END) {
      if (!options.every_member || z.avail_in == 0) return out;
      inflateReset(&z);  // the next member of a multi-member file
    } else if (z.avail_in == 0 && z.avail_out != 0) {
      throw GzipError(std::string(kEndsEarly), true);
    }
  }
}

}  // namespace zelto
