// Cell values: trimming and the HTTP status read from a cell's text.
#include <unicode/uchar.h>

#include "core/text.h"
#include "import.h"

namespace zelto::import {

namespace {

// The C1 control 0x85 and the no-break spaces 0xA0 and 0x202F count as blanks here; the zero-width
// space 0x200B does not.
bool is_trimmed(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Takes decimal digits of any script, which is why status_of converts them with u_charDigitValue
// instead of subtracting '0'.
bool is_digit(char32_t c) {
  return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

}  // namespace

std::string trim(std::string_view text) {
  std::u32string cps = to_u32(text);
  std::size_t begin = 0, end = cps.size();
  while (begin < end && is_trimmed(cps[begin])) ++begin;
  while (end > begin && is_trimmed(cps[end - 1])) --end;
  // Nothing to cut: the input bytes go back as they came, without the trip through from_u32.
  if (begin == 0 && end == cps.size()) return std::string(text);
  return from_u32(std::u32string_view(cps).substr(begin, end - begin));
}

// Finds the first run of exactly three digits whose first is an ASCII 1 to 5, so the result is 100
// to 599, or 0 when there is none.
int status_of(std::string_view cell) {
  std::u32string cps = to_u32(cell);
  // Written as i + 2 < size because size() - 2 would wrap around for a text shorter than two
  // characters.
  for (std::size_t i = 0; i + 2 < cps.size(); ++i) {
    if (cps[i] < U'1' || cps[i] > U'5') continue;
    // A digit or a dot in front means the middle of a longer number: "1200" and "3.200" both give
    // 0.
    if (i > 0 && (is_digit(cps[i - 1]) || cps[i - 1] == U'.')) continue;
    if (!is_digit(cps[i + 1]) || !is_digit(cps[i + 2])) continue;
    if (i + 3 < cps.size() && is_digit(cps[i + 3])) continue;
    return static_cast<int>((cps[i] - U'0') * 100 +
                            u_charDigitValue(static_cast<UChar32>(cps[i + 1])) * 10 +
                            u_charDigitValue(static_cast<UChar32>(cps[i + 2])));
  }
  return 0;
}

}  // namespace zelto::import
