/*
 * Turns robots directive values into lower-case tokens and counts the values that carry a given
 * name. A directive is broken at blanks only when all its words are known, so one unknown word
 * keeps it whole.
 */
#include "tokens.h"

#include "core/text.h"
#include "tables.h"

namespace zelto::checks::indexation {

std::string cut(std::string_view text, std::size_t n) {
  // Counted in code points, so the cut never falls inside a multi-byte character.
  std::u32string u = to_u32(text);
  if (u.size() <= n) return std::string(text);
  return from_u32(std::u32string_view(u).substr(0, n));
}

bool known(std::string_view w) {
  if (ROBOTS_OK.count(lower(w))) return true;
  auto colon = w.find(':');
  return colon != std::string_view::npos && ROBOTS_KEYED.count(lower(w.substr(0, colon)));
}

std::optional<std::vector<std::string>> spaced(std::string_view t) {
  auto words = split_whitespace(t);
  if (words.size() < 2) return std::nullopt;
  for (const auto& w : words) {
    if (!known(w)) return std::nullopt;
  }
  return words;
}

std::vector<std::string> tokens(const std::vector<std::string>& values) {
  std::vector<std::string> out;
  for (const auto& v : values) {
    for (const auto& d : split_directives(v)) {
      auto words = spaced(d);
      if (words && !words->empty()) {
        for (const auto& w : *words) out.push_back(lower(w));
      } else {
        out.push_back(lower(d));
      }
    }
  }
  return out;
}

std::string token_name(std::string_view token) {
  return strip(token.substr(0, token.find(':')));
}

int has(const std::vector<std::string>& values, std::string_view word) {
  int n = 0;
  for (const auto& v : values) {
    for (const auto& t : tokens({v})) {
      // Tokens are lower case, so word must be too or nothing matches.
      if (token_name(t) == word) {
        ++n;
        // A value counts once: {"noindex, noindex", "nofollow"} gives 1 for "noindex".
        break;
      }
    }
  }
  return n;
}

}  // namespace zelto::checks::indexation
