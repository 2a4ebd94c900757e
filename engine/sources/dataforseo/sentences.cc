// The sentences of a page's text that its copies are judged by: those
// counted (8 words or more) and the one a search for copies would quote.
#include "core/regex.h"
#include "core/text.h"
#include "dataforseo.h"

namespace zelto::dataforseo {

namespace {

constexpr std::size_t FEWEST_WORDS = 12;  // of the searched sentence
constexpr std::size_t MOST_WORDS = 30;
constexpr std::size_t SENTENCE_WORDS = 8;  // of a counted sentence

const Regex& piece_break() {
  static const Regex r(R"((?<=[.!?])\s+)");
  return r;
}

std::vector<std::string> pieces(std::string_view text) {
  return piece_break().split(text);
}

}  // namespace

std::vector<std::string> sentences(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& p : pieces(text)) {
    if (split_whitespace(p).size() >= SENTENCE_WORDS) out.push_back(collapse_whitespace(lower(p)));
  }
  return out;
}

std::string searched_sentence(std::string_view text) {
  for (const auto& p : pieces(text)) {
    auto n = split_whitespace(p).size();
    if (n >= FEWEST_WORDS && n <= MOST_WORDS) return strip(p);
  }
  return "";
}

}  // namespace zelto::dataforseo
