/*
 * Cuts a robots value into a set of directive words, judges noindex and nofollow, and states the
 * noindex test a second time in SQL, so a change to one form needs the same change in the other.
 */
#include "core/robots_directives.h"

#include "core/text.h"

namespace zelto {

std::set<std::string> robots_directive_set(std::string_view value) {
  std::set<std::string> out;
  std::string v = ascii_lower(value);
  for (char& ch : v) {
    if (ch == ',' || ch == ';') ch = ' ';
  }
  for (auto& w : split_whitespace(v)) {
    auto colon = w.find(':');
    out.insert(colon == std::string::npos ? w : w.substr(0, colon));
  }
  return out;
}

bool robots_noindex(std::string_view value) {
  return ascii_lower(value).find("noindex") != std::string::npos ||
         robots_directive_set(value).count("none") > 0;
}

bool robots_nofollow(std::string_view value) {
  const auto words = robots_directive_set(value);
  return words.count("nofollow") > 0 || words.count("none") > 0;
}

std::string robots_noindex_sql(std::string_view column) {
  const std::string v = "lower(" + std::string(column) + ")";
  // The spaces added at both ends let '% none %' find the word at the edges of the value too.
  return "(" + v + " LIKE '%noindex%' OR (' ' || replace(replace(replace(" + v +
         ", ',', ' '), ';', ' '), char(9), ' ') || ' ') LIKE '% none %')";
}

}  // namespace zelto
