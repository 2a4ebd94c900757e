// The downloaded report reader on raw bytes: gzip, zip (a workbook or a
// folder of reports), JSON, Excel 97 and delimited text told apart by the
// bytes, each inflated within small caps. A refusal with a sentence is a
// fine answer; a crash, a leak or any other exception is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sources/dataimport/dataimport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelto::dataimport;
  const Limits small{.max_bytes = 32u << 20, .ratio_floor = 1u << 20, .max_ratio = 200};
  try {
    for (Table& t :
         tables_of(std::string(reinterpret_cast<const char*>(data), size), "fuzz.gz", small)) {
      if (std::optional<std::size_t> hi = header_row(t.rows)) {
        const bool shape = gsc_shape(t.rows, *hi);
        auto [headers, records] = rows_of(t.rows, *hi);
        (void)what(t.name, headers, std::nullopt, std::nullopt, shape);
      }
    }
  } catch (const zelto::Error&) {
  }
  return 0;
}
