// The crawl import's readers over one export file of any bytes (text of any
// encoding, a gzip stream, a zip archive, a workbook): rows come back with
// no wholly blank row, or a sentence says why not.
#include <cstddef>
#include <cstdint>

#include "crawl/import/import.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The name the bytes would come with: the reader goes by the ending.
  const char* name = "internal_all.csv";
  if (size >= 2 && data[0] == 'P' && data[1] == 'K') name = size % 2 ? "export.zip" : "book.xlsx";
  if (size >= 2 && data[0] == 0x1F && data[1] == 0x8B) name = "internal_all.csv.gz";
  auto path = zelto::fuzzing::input_file(data, size, name);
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
