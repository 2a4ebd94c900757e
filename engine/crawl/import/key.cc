// The header comparison key, by Unicode general categories.
#include <unicode/uchar.h>

#include "core/text.h"
#include "import.h"

namespace zelto::import {

namespace {

// The prefix is matched case-sensitively and before lowercasing, so a header starting "Crawl."
// keeps it.
constexpr std::u32string_view kCrawlPrefix = U"crawl.";
constexpr std::size_t kPrefixDigits = 8;

bool is_decimal(char32_t c) {
  return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool is_word(char32_t c) {
  if (c == U'_') return false;
  auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// Strips the prefix only when exactly eight decimal digits and a dot follow it:
// "crawl.12345678.url" becomes "url", while "crawl.1234.url" is returned whole.
std::u32string drop_crawl_prefix(std::u32string text) {
  std::size_t end = kCrawlPrefix.size() + kPrefixDigits;
  if (!text.starts_with(kCrawlPrefix) || text.size() <= end || text[end] != U'.') return text;
  for (std::size_t i = kCrawlPrefix.size(); i < end; ++i) {
    if (!is_decimal(text[i])) return text;
  }
  return text.substr(end + 1);
}

}  // namespace

// Runs of characters other than letters and numbers become one space, dropped at both ends: "Size
// (bytes)" gives "size bytes", "http_code" gives "http code". Both sides of a header comparison
// must pass through here.
std::string key(std::string_view header) {
  std::u32string text = drop_crawl_prefix(to_u32(trim(header)));
  std::u32string lowered = to_u32(lower(from_u32(text)));
  std::u32string out;
  bool gap = false;
  for (char32_t c : lowered) {
    if (is_word(c)) {
      if (gap && !out.empty()) out.push_back(U' ');
      gap = false;
      out.push_back(c);
    } else {
      gap = true;
    }
  }
  return from_u32(out);
}

}  // namespace zelto::import
