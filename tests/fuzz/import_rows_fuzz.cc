// The crawl import's readers over one export file of any bytes (text of any
// encoding, a gzip stream, a zip archive, a workbook): rows come back with
// no wholly blank row, or a sentence says why not.
#include <cstddef>
#include <cstdint>

#include "crawl/import/import.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto path = zelto::fuzzing::input_file(data, size, "internal_all.csv");
  try {
    for (const auto& row : zelto::import::raw_rows(path.string())) {
      bool blank = true;
      for (const auto& cell : row) blank = blank && zelto::import::trim(cell).empty();
      if (blank) __builtin_trap();
    }
  } catch (const zelto::Error&) {
  }
  return 0;
}
