#include "html/heading.h"

#include <unicode/uchar.h>

#include "core/text.h"

namespace zelto::crawl {

namespace {

// The text nodes of a heading outside its permalinks; $hid is "#" and the
// heading's id, trimmed ("" when it has none).
constexpr const char* kHeadingWords =
    ".//text()[not(ancestor::a[starts-with(normalize-space(@href), '#') and "
    "((normalize-space(@href) = $hid and $hid != '#') or "
    "contains(concat(' ', normalize-space(@class), ' '), ' headerlink ') or "
    "normalize-space(.) = '\u00b6' or normalize-space(.) = '#' or "
    "normalize-space(.) = '\u00a7')])]";

}  // namespace

std::string drop_invisible(std::string_view text) {
  std::u32string cps = to_u32(text);
  std::u32string kept;
  kept.reserve(cps.size());
  for (char32_t cp : cps) {
    if (!u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
      kept.push_back(cp);
    }
  }
  return kept.size() == cps.size() ? std::string(text) : from_u32(kept);
}

std::string heading_words(const Node& h) {
  std::string out;
  XPathVars vars = {{"hid", "#" + strip(h.get("id"))}};
  for (const auto& t : h.xpath_strings(kHeadingWords, vars)) out += t;
  return strip(collapse_whitespace(drop_invisible(out)));
}

}  // namespace zelto::crawl
