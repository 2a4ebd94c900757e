// Delimited report text: decoding by byte-order mark and code page, the
// separator chosen from three sample lines, and the lenient quoting. Only
// text after a UTF-16 mark may be refused; everything else gives rows, none
// of them wholly blank.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text.h"
#include "sources/dataimport/dataimport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  bool utf16 = raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF");
  try {
    for (const auto& row : zelto::dataimport::csv_rows(raw)) {
      bool blank = true;
      for (const auto& cell : row) blank = blank && zelto::strip(cell).empty();
      if (blank) __builtin_trap();
    }
  } catch (const zelto::Error&) {
    if (!utf16) __builtin_trap();
  }
  return 0;
}
