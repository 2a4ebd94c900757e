#include "text_measures.h"

#include <algorithm>

#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks::page_basics {

namespace {

// The first n code points of s.
std::string_view prefix(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < s.size() && count < n; ++count) {
    auto c = static_cast<unsigned char>(s[i]);
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  }
  return s.substr(0, std::min(i, s.size()));
}

bool is_letter(char32_t cp) {
  if (cp < 0x80) return (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z';
  std::string cat = unicode_category(cp);
  return cat == "Lu" || cat == "Ll" || cat == "Lt" || cat == "Lm" || cat == "Lo";
}

bool in_unspaced(char32_t cp) {
  return (cp >= 0x0E00 && cp <= 0x0EFF) || (cp >= 0x1000 && cp <= 0x109F) ||
         (cp >= 0x1780 && cp <= 0x17FF) || (cp >= 0x3040 && cp <= 0x30FF) ||
         (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
         (cp >= 0xF900 && cp <= 0xFAFF);
}

}  // namespace

const std::set<std::string> ENGLISH = [] {
  std::set<std::string> out;
  for (auto& w : split_whitespace("the of and to a in is that for it with as on was be by this are "
                                  "or from at an not have you which but can we your")) {
    out.insert(w);
  }
  return out;
}();

const Regex UNSPACED(
    "[\\x{0E00}-\\x{0EFF}\\x{1000}-\\x{109F}\\x{1780}-\\x{17FF}\\x{3040}-\\x{30FF}"
    "\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}]");

int syllables(std::string_view word) {
  // The vowels are ASCII, so groups are counted over the bytes of the
  // lower-cased word.
  std::string w = std::all_of(word.begin(), word.end(),
                              [](char c) { return static_cast<unsigned char>(c) < 0x80; })
                      ? ascii_lower(word)
                      : lower(word);
  auto vowel = [](char ch) {
    return ch == 'a' || ch == 'e' || ch == 'i' || ch == 'o' || ch == 'u' || ch == 'y';
  };
  int n = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (vowel(w[i]) && (i == 0 || !vowel(w[i - 1]))) ++n;
  }
  if (w.ends_with("e") && !w.ends_with("le") && !w.ends_with("ee") && n > 1) --n;
  return n < 1 ? 1 : n;
}

std::optional<double> flesch(std::string_view text) {
  auto W = words(text);
  if (W.size() < 50) return std::nullopt;
  // Sentences: the pieces between runs of . ! ? that hold a word.
  std::size_t S = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '.' && text[i] != '!' && text[i] != '?') continue;
    if (i > start && word_count(text.substr(start, i - start)) > 0) ++S;
    while (i + 1 < text.size() && (text[i + 1] == '.' || text[i + 1] == '!' || text[i + 1] == '?'))
      ++i;
    start = i + 1;
  }
  if (S < 1) S = 1;
  double Y = 0;
  for (const auto& w : W) Y += syllables(w);
  double n = static_cast<double>(W.size());
  return 206.835 - 1.015 * (n / static_cast<double>(S)) - 84.6 * (Y / n);
}

bool english_text(std::string_view text) {
  auto w = words(prefix(text, 20000));
  if (w.empty()) return false;
  std::size_t hits = 0;
  for (const auto& word : w) hits += ENGLISH.count(lower(word));  // ASCII words take a quick path
  return static_cast<double>(hits) >= 0.15 * static_cast<double>(w.size());
}

bool unspaced(std::string_view text) {
  std::string_view head = prefix(text, 5000);
  // Every character of those scripts is written in UTF-8 with one of these
  // lead bytes: a text with none of them (ASCII, the Latin scripts, curly
  // quotes) holds none of those characters.
  if (std::none_of(head.begin(), head.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == 0xE0 || b == 0xE1 || (b >= 0xE3 && b <= 0xE9) || b == 0xEF;
      })) {
    return false;
  }
  std::u32string t = to_u32(head);
  std::size_t n = 0, k = 0;
  for (char32_t cp : t) {
    if (is_letter(cp)) ++n;
    if (in_unspaced(cp)) ++k;
  }
  if (n == 0) return false;
  return static_cast<double>(k) > 0.3 * static_cast<double>(n);
}

}  // namespace zelto::checks::page_basics
