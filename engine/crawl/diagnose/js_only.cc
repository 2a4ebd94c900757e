// The JavaScript-only page test. Every step is a single forward scan, so a
// page full of unclosed <script> or "<" characters costs linear time (a
// backtracking pattern would search to the end of the page from each one).
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/text.h"
#include "diagnose.h"

namespace zelto::diagnose {

namespace {

// Elements whose content is no visible text.
constexpr std::array<std::string_view, 4> kHiddenElements = {"script", "style", "noscript",
                                                             "template"};
constexpr std::size_t kMinWords = 80;
constexpr int kMinScripts = 3;

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool starts_with_nocase(std::string_view text, std::size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (ascii_lower(text[at + k]) != word[k]) return false;
  }
  return true;
}

// Finds, for positions that only grow, the first occurrence of "</name>"
// (any letter case) at or after a position.
class ClosingTags {
 public:
  ClosingTags(std::string_view text, std::string_view name)
      : text_(text), closing_("</" + std::string(name) + ">") {}

  std::size_t first_from(std::size_t from) {
    if (found_ != std::string_view::npos && found_ >= from) return found_;
    if (exhausted_) return std::string_view::npos;
    for (std::size_t at = std::max(from, next_); at + closing_.size() <= text_.size(); ++at) {
      at = text_.find('<', at);
      if (at == std::string_view::npos) break;
      if (starts_with_nocase(text_, at, closing_)) {
        next_ = at + 1;
        found_ = at;
        return at;
      }
    }
    exhausted_ = true;
    return std::string_view::npos;
  }
  std::size_t length() const { return closing_.size(); }

 private:
  std::string_view text_;
  std::string closing_;
  std::size_t next_ = 0;
  std::size_t found_ = std::string_view::npos;
  bool exhausted_ = false;
};

// The first '>' at or after a position, for positions that only grow.
class NextGreater {
 public:
  explicit NextGreater(std::string_view text) : text_(text) {}
  std::size_t from(std::size_t at) {
    if (cached_ != std::string_view::npos && cached_ >= at) return cached_;
    if (none_after_ <= at) return std::string_view::npos;
    cached_ = text_.find('>', at);
    if (cached_ == std::string_view::npos) none_after_ = at;
    return cached_;
  }

 private:
  std::string_view text_;
  std::size_t cached_ = std::string_view::npos;
  std::size_t none_after_ = std::string_view::npos;
};

// A word character that is not a decimal digit nor the underscore: a letter,
// or a numeric character without a decimal digit value (such as ² or Ⅻ).
bool is_word_letter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  const auto cp = static_cast<UChar32>(c);
  const int type = u_charType(cp);
  if (type >= U_UPPERCASE_LETTER && type <= U_OTHER_LETTER) return true;
  const int numeric = u_getIntPropertyValue(cp, UCHAR_NUMERIC_TYPE);
  return numeric == U_NT_DIGIT || numeric == U_NT_NUMERIC;
}

bool is_word_char(char32_t c) {
  if (c == '_') return true;
  if (c < 0x80) return (c >= '0' && c <= '9') || is_word_letter(c);
  return is_word_letter(c) || u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

// The code point at the start of valid UTF-8 text.
char32_t first_code_point(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  std::u32string decoded = to_u32(text.substr(0, std::min(length, text.size())));
  return decoded.empty() ? U'\uFFFD' : decoded.front();
}

int count_script_tags(std::string_view html) {
  static constexpr std::string_view kOpen = "<script";
  int found = 0;
  for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
    if (!starts_with_nocase(html, at, kOpen)) continue;
    std::size_t after = at + kOpen.size();
    if (after >= html.size()) {
      ++found;
      continue;
    }
    if (!is_word_char(first_code_point(html.substr(after)))) ++found;
  }
  return found;
}

}  // namespace

std::string strip_elements(std::string_view html) {
  std::vector<ClosingTags> closings;
  for (std::string_view name : kHiddenElements) closings.emplace_back(html, name);
  NextGreater greater(html);
  std::string out;
  out.reserve(html.size());
  std::size_t i = 0;
  while (i < html.size()) {
    if (html[i] == '<') {
      std::size_t end = std::string_view::npos;
      for (std::size_t n = 0; n < kHiddenElements.size(); ++n) {
        if (!starts_with_nocase(html, i + 1, kHiddenElements[n])) continue;
        std::size_t gt = greater.from(i + 1 + kHiddenElements[n].size());
        if (gt == std::string_view::npos) break;
        std::size_t close = closings[n].first_from(gt + 1);
        if (close != std::string_view::npos) end = close + closings[n].length();
        break;
      }
      if (end != std::string_view::npos) {
        out.push_back(' ');
        i = end;
        continue;
      }
    }
    out.push_back(html[i]);
    ++i;
  }
  return out;
}

std::string strip_tags(std::string_view html) {
  NextGreater greater(html);
  std::string out;
  out.reserve(html.size());
  std::size_t i = 0;
  while (i < html.size()) {
    if (html[i] == '<') {
      std::size_t gt = greater.from(i + 1);
      if (gt != std::string_view::npos && gt > i + 1) {
        out.push_back(' ');
        i = gt + 1;
        continue;
      }
    }
    out.push_back(html[i]);
    ++i;
  }
  return out;
}

std::size_t count_words(std::u32string_view text) {
  std::size_t words = 0, run = 0;
  for (char32_t c : text) {
    if (is_word_letter(c)) {
      ++run;
      continue;
    }
    if (run >= 2) ++words;
    run = 0;
  }
  return words + (run >= 2 ? 1 : 0);
}

bool js_only(std::string_view html) {
  std::string visible = strip_tags(strip_elements(html));
  if (count_words(to_u32(visible)) >= kMinWords) return false;
  return count_script_tags(html) >= kMinScripts;
}

}  // namespace zelto::diagnose
