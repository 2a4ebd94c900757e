// NUL bytes in decoded text: the run-by-run cleaning gives what a plain
// character-by-character reading gives, over short texts made of the
// characters that steer it (tags, quotes, "=", white space, NUL).
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

#include "crawl/crawler/html/html.h"

namespace zelto::crawl {
namespace {

// The reading one character at a time, as the browser's tokenizer states it.
std::string plain_reading(std::string_view text) {
  std::string out;
  bool in_tag = false;
  char quote = 0;
  char last = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') {
      if (in_tag) out += "\xEF\xBF\xBD";
      continue;
    }
    if (!in_tag && c == '<' && i + 1 < text.size() && text[i + 1] == '\0') {
      out += "&lt;";
      continue;
    }
    out.push_back(c);
    if (!in_tag) {
      if (c == '<' && i + 1 < text.size()) {
        const char next = text[i + 1];
        in_tag = std::isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!' ||
                 next == '?';
        quote = 0;
        last = c;
      }
      continue;
    }
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if ((c == '"' || c == '\'') && last == '=') {
      quote = c;
    } else if (c == '>') {
      in_tag = false;
    }
    if (!std::isspace(static_cast<unsigned char>(c))) last = c;
  }
  return out;
}

std::string nul(std::string_view before, std::string_view after) {
  return std::string(before) + '\0' + std::string(after);
}

TEST(NulText, KnownTextsReadAsABrowserReadsThem) {
  const struct {
    std::string text, want;
  } kCases[] = {
      {nul("a", "b"), "ab"},
      {nul("<a href=\"x", "y\">t</a>"), "<a href=\"x\xEF\xBF\xBDy\">t</a>"},
      {nul("<", "a>"), "&lt;a>"},
      {nul("<a title='>", "'>"), "<a title='>\xEF\xBF\xBD'>"},
      {nul("<a title = \"", "\">"), "<a title = \"\xEF\xBF\xBD\">"},
      {nul("<a b=c", ">") + nul("", "d"), "<a b=c\xEF\xBF\xBD>d"},
      {nul("1 < 2", ""), "1 < 2"},
      {nul("", "") + "<", "<"},
  };
  for (const auto& c : kCases) EXPECT_EQ(without_nul(c.text), c.want) << c.want;
}

TEST(NulText, RandomTextsReadAsThePlainReading) {
  const std::string alphabet{"\0<>\"'= \t\nab/!?x", 16};
  std::mt19937 random(18);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    ASSERT_EQ(without_nul(text), plain_reading(text)) << round;
  }
}

}  // namespace
}  // namespace zelto::crawl
