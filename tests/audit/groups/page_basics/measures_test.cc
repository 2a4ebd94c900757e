// The text measures: syllables, the Flesch score, English and unspaced
// text, with the boundaries on both sides of each threshold.
#include <gtest/gtest.h>

#include "audit/groups/page_basics/text_measures.h"

namespace zelto::checks::page_basics {
namespace {

std::string repeat(const std::string& word, int n, const std::string& sep = " ") {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? sep : "") + word;
  return out;
}

TEST(Syllables, CountsVowelGroupsLessASilentE) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"make", 1},    // silent e
      {"table", 2},   // "le" keeps its e
      {"agree", 2},   // "ee" keeps its e
      {"free", 1},    // one group, nothing to take away
      {"be", 1},      // a lone group is never taken away
      {"Apple", 2},   // counted after lower-casing
      {"rhythm", 1},  // y is a vowel
      {"2024", 1},    // no vowel: raised to 1
      {"café", 1},    // é is no vowel
  };
  for (const auto& [w, n] : cases) EXPECT_EQ(syllables(w), n) << w;
}

TEST(Flesch, NeedsFiftyWordsAndCountsSentencesWithWords) {
  EXPECT_FALSE(flesch(repeat("cat", 49, ". ")).has_value());
  // 50 one-syllable words, one sentence: 206.835 - 1.015 * 50 - 84.6.
  auto one = flesch(repeat("cat", 50) + ".");
  ASSERT_TRUE(one);
  EXPECT_NEAR(*one, 71.485, 1e-9);
  EXPECT_NEAR(*flesch(repeat("cat", 50)), 71.485, 1e-9);  // no stop: one sentence
  // Two sentences of 25 words; the blank piece after the last stop is none.
  auto two = flesch(repeat("cat", 25) + "... " + repeat("cat", 25) + "!!  ");
  EXPECT_NEAR(*two, 206.835 - 1.015 * 25 - 84.6, 1e-9);
}

TEST(EnglishText, FifteenPercentOfCommonWords) {
  EXPECT_TRUE(english_text(repeat("the", 15) + " " + repeat("zorb", 85)));
  EXPECT_FALSE(english_text(repeat("the", 14) + " " + repeat("zorb", 86)));
  EXPECT_FALSE(english_text(""));
  // English that starts after the first 20,000 characters does not count.
  EXPECT_FALSE(english_text(std::string(20000, 'x') + " " + repeat("the", 100)));
}

TEST(Unspaced, ShareOfUnspacedScriptAmongLetters) {
  std::string chinese;
  for (int i = 0; i < 5000; ++i) chinese += "中";
  EXPECT_TRUE(unspaced(chinese));
  EXPECT_FALSE(unspaced(std::string(5000, 'a') + chinese));  // after the first 5,000
  EXPECT_FALSE(unspaced("2024 — 1,000!"));                   // no letters
  EXPECT_FALSE(unspaced(""));
  std::string kana31, kana30;
  for (int i = 0; i < 31; ++i) kana31 += "あ";
  for (int i = 0; i < 30; ++i) kana30 += "あ";
  EXPECT_TRUE(unspaced(kana31 + std::string(69, 'a')));   // 31 of 100 letters
  EXPECT_FALSE(unspaced(kana30 + std::string(70, 'a')));  // 30 of 100
  // Each script at both ends of its block, among Latin letters and curly quotes.
  for (const char* letter :
       {"ก", "໿", "က", "႟", "ក", "៿", "ぁ", "ヿ", "㐀", "䶿", "一", "鿿", "豈", "﫿"}) {
    std::string text = "’café ";
    for (int i = 0; i < 40; ++i) text += letter;
    EXPECT_TRUE(unspaced(text + std::string(50, 'a'))) << letter;
  }
  EXPECT_TRUE(unspaced("ภาษาไทยเขียนติดกัน"));  // Thai: marks count in k only
}

}  // namespace
}  // namespace zelto::checks::page_basics
