// The access log reader over one file of any bytes: every line (or JSON
// array element) is read or counted bad, so lines met equal records handed
// out plus bad ones; only a file that starts as a packed file or an
// archive (one the reader cannot unpack, or refuses, as it does 7-Zip and
// RAR) may throw, and then with a LogError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input_file.h"
#include "sources/logformats/logformats.h"

namespace {

// The marks of packed files and archives the reader knows, and where each
// stands: gzip, zip, tar, 7-Zip, RAR, bzip2, xz and zstd.
constexpr struct {
  std::size_t at;
  std::string_view bytes;
} kPacked[] = {
    {0, std::string_view("\x1F\x8B", 2)},
    {0, std::string_view("PK\x03\x04", 4)},
    {0, std::string_view("PK\x05\x06", 4)},
    {257, "ustar"},
    {0, std::string_view("7z\xBC\xAF\x27\x1C", 6)},
    {0, "Rar!\x1A\x07"},
    {4, "1AY&SY"},
    {0, std::string_view("\xFD"
                         "7zXZ\x00",
                         6)},
    {0, std::string_view("\x28\xB5\x2F\xFD", 4)},
};

bool packed_head(std::string_view file) {
  for (const auto& mark : kPacked)
    if (file.size() >= mark.at + mark.bytes.size() &&
        file.substr(mark.at, mark.bytes.size()) == mark.bytes)
      return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelto::logformats;
  auto path = zelto::fuzzing::input_file(data, size, "access.log");
  Stats stats;
  std::int64_t read = 0;
  const bool packed = packed_head(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    Records records(path, stats);
    Record r;
    while (records.next(r)) {
      if (!r.time) __builtin_trap();
      ++read;
    }
    if (!packed && stats.lines != read + stats.bad) __builtin_trap();
  } catch (const LogError&) {
    if (!packed) __builtin_trap();
  }
  return 0;
}
