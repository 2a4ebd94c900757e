// A zip member read within what it declares: its CRC is held to its bytes
// as soon as the last declared byte is handed out, whether or not the
// reader then asks for the end.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/zip_member.h"
#include "scratch_folder.h"

namespace zelto {
namespace {

namespace fs = std::filesystem;

std::string report(std::size_t rows) {
  std::string out = "Page,Clicks\n";
  for (std::size_t i = 0; i < rows; ++i)
    out += "/page-" + std::to_string(i) + "," + std::to_string(i % 97) + "\n";
  return out;
}

// One member written by libzip, with `method`; `bad_crc` flips the CRC in
// both of its headers, as a damaged download would leave it.
void write_member(const fs::path& path, const std::string& data, zip_int32_t method, bool bad_crc) {
  int err = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_TRUE(archive);
  zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
  zip_int64_t index = zip_file_add(archive, "Pages.csv", source, 0);
  zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 0);
  ASSERT_EQ(zip_close(archive), 0);
  if (!bad_crc) return;
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  bytes[14] = static_cast<char>(bytes[14] ^ 0xFF);  // the local header's CRC
  std::size_t central = bytes.rfind("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  bytes[central + 16] = static_cast<char>(bytes[central + 16] ^ 0xFF);
  std::ofstream(path, std::ios::binary) << bytes;
}

using ZipPtr = std::unique_ptr<zip_t, void (*)(zip_t*)>;

ZipPtr open_zip(const fs::path& path) {
  int err = 0;
  return ZipPtr(zip_open(path.c_str(), ZIP_RDONLY, &err), zip_discard);
}

// What a reader that stops at the declared size makes of the member: its
// bytes, or the phrase it was refused with.
std::string read_declared(const fs::path& path, std::size_t chunk) {
  ZipPtr archive = open_zip(path);
  try {
    ZipMember member(archive.get(), 0);
    std::string out(chunk, '\0'), got;
    while (got.size() < member.declared()) {
      std::size_t n =
          member.read(out.data(), std::min<std::size_t>(chunk, member.declared() - got.size()));
      if (n == 0) break;
      got.append(out.data(), n);
    }
    return got;
  } catch (const ZipMemberError& e) {
    return std::string("refused: ") + e.what();
  }
}

TEST(ZipMember, ACheckSumThatDoesNotMatchIsRefusedAtTheLastDeclaredByte) {
  const fs::path dir = testkit::scratch_folder("zip-member", "crc");
  const std::string data = report(3000);
  struct Case {
    const char* name;
    zip_int32_t method;
    std::size_t chunk;
  } cases[] = {
      {"stored, one read", ZIP_CM_STORE, data.size()},
      {"stored, in pieces", ZIP_CM_STORE, 4096},
      {"deflated, one read", ZIP_CM_DEFLATE, data.size()},
      {"deflated, in pieces", ZIP_CM_DEFLATE, 777},
  };
  const std::string refused =
      "refused: is damaged (its check sum or its size does not match what the archive "
      "declares)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path good = dir / "good.zip", bad = dir / "bad.zip";
    write_member(good, data, c.method, false);
    write_member(bad, data, c.method, true);
    EXPECT_EQ(read_declared(good, c.chunk), data);
    EXPECT_EQ(read_declared(bad, c.chunk), refused);
  }
}

}  // namespace
}  // namespace zelto
