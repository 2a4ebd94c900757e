// Markup spelt as UTF-7 spells "<" and ">" ("+ADw-" and "+AD4-"): what a
// page or sitemap declaring UTF-7 hides from browsers, which show it as text.
#pragma once

#include <string>
#include <string_view>

namespace zelto::testkit {

inline std::string utf7_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '<') {
      out += "+ADw-";
    } else if (c == '>') {
      out += "+AD4-";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace zelto::testkit
