// Workbook sheets as report tables, from any bytes: the shared workbook
// reader within small caps, every kept row holding some text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sources/dataimport/dataimport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelto::dataimport;
  const Limits small{.max_bytes = 32u << 20, .ratio_floor = 1u << 20, .max_ratio = 200};
  try {
    for (const Table& t :
         xlsx_tables(std::string(reinterpret_cast<const char*>(data), size), "fuzz.xlsx", small)) {
      for (const Cells& row : t.rows) {
        bool any = false;
        for (const Cell& c : row) any = any || !c.text.empty();
        if (!any) __builtin_trap();
      }
    }
  } catch (const zelto::Error&) {
  }
  return 0;
}
