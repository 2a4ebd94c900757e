// The access log reader over one file of any bytes: every line (or JSON
// array element) is read or counted bad, so lines met equal records handed
// out plus bad ones; only a file that cannot be unpacked may throw, and
// then with a LogError.
#include <cstddef>
#include <cstdint>

#include "input_file.h"
#include "sources/logformats/logformats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelto::logformats;
  auto path = zelto::fuzzing::input_file(data, size, "access.log");
  Stats stats;
  std::int64_t read = 0;
  bool packed = size >= 2 && (data[0] == 0x1F || data[0] == 'P');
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
