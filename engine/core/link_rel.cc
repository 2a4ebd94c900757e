#include "core/link_rel.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/text.h"

namespace zelto {

namespace {

// HTML's white space between tokens: tab, line feed, form feed, carriage
// return and space.
constexpr std::string_view kSpace = "\t\n\f\r ";

// The link types a reader here asks for that HTML keeps an older name of.
constexpr std::array<std::pair<std::string_view, std::string_view>, 1> kSynonyms{{
    {"previous", "prev"},
}};

std::string named(std::string token) {
  for (const auto& [old_name, name] : kSynonyms) {
    if (token == old_name) return std::string(name);
  }
  return token;
}

}  // namespace

std::vector<std::string> rel_tokens(std::string_view rel) {
  std::vector<std::string> out;
  std::size_t at = rel.find_first_not_of(kSpace);
  while (at != std::string_view::npos) {
    std::size_t end = rel.find_first_of(kSpace, at);
    out.push_back(
        named(ascii_lower(rel.substr(at, end == std::string_view::npos ? end : end - at))));
    at = end == std::string_view::npos ? end : rel.find_first_not_of(kSpace, end);
  }
  return out;
}

bool rel_has(std::string_view rel, std::string_view token) {
  const auto tokens = rel_tokens(rel);
  return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

bool rel_is(std::string_view rel, std::string_view token) {
  const auto tokens = rel_tokens(rel);
  return tokens.size() == 1 && tokens.front() == token;
}

namespace {

// The rel folded to lower case with its white space collapsed.
const std::string kRelWords =
    "normalize-space(translate(@rel,'ABCDEFGHIJKLMNOPQRSTUVWXYZ','abcdefghijklmnopqrstuvwxyz'))";

}  // namespace

std::string rel_has_xpath(std::string_view token) {
  return "contains(concat(' '," + kRelWords + ",' '),' " + std::string(token) + " ')";
}

std::string rel_is_xpath(std::string_view token) {
  return kRelWords + "='" + std::string(token) + "'";
}

}  // namespace zelto
