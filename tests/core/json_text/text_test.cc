// str rules (lines, whitespace, UTF-8 repair, categories) against python3.
#include <gtest/gtest.h>

#include <random>

#include "core/ascii_find.h"
#include "core/text.h"
#include "python_oracle.h"

namespace zelto {
namespace {

using testing::python_map;
using testing::python_run;
using testing::visible;

const std::vector<std::string> kLineTexts = {
    "",
    "one",
    "a\nb",
    "a\rb",
    "a\r\nb",
    "a\n\rb",
    "a\vb\fc\x1c"
    "d\x1d"
    "e\x1e"
    "f",
    "a\xc2\x85"
    "b\xe2\x80\xa8"
    "c\xe2\x80\xa9"
    "d",
    "trailing\n",
    "\n",
    "\r\n\r\n",
    "a\x1f"
    "b\tc",  // \x1f and tab are not line breaks
    "\xe2\x80\xa8",
    "mixed\r\r\n\n\xe2\x80\xa9"
    "end\r",
    "caf\xc3\xa9\n\xf0\x9f\x98\x80",
};

TEST(Splitlines, MatchesPython) {
  SKIP_WITHOUT_PYTHON();
  for (const bool keepends : {false, true}) {
    const auto expected = python_map(std::string("def f(b): return b.decode().splitlines(") +
                                         (keepends ? "True" : "False") + ")",
                                     kLineTexts);
    for (std::size_t i = 0; i < kLineTexts.size(); ++i) {
      SCOPED_TRACE(visible(kLineTexts[i]) + (keepends ? " keepends" : ""));
      EXPECT_EQ(splitlines(kLineTexts[i], keepends), expected[i].values);
    }
  }
}

const std::vector<std::string> kSpaceTexts = {
    "  plain  ",
    "\xe3\x80\x80ideographic\xe3\x80\x80",  // U+3000
    "\xc2\xa0nbsp\xc2\xa0",                 // U+00A0
    "\xe2\x80\x8bzero width\xe2\x80\x8b",   // U+200B is not whitespace
    "\xef\xbb\xbf"
    "bom",                    // U+FEFF is not whitespace
    "\xe1\xa0\x8emongolian",  // U+180E stopped being whitespace
    "\x1c\x1d\x1e\x1fseparators\x1f",
    "\t\n\v\f\r ascii \r\n",
    "\xc2\x85nel\xe2\x80\xa8\xe2\x80\xa9",
    "\xe2\x80\x80\xe2\x80\x8a\xe2\x80\xaf\xe2\x81\x9fwide",
    "",
    "   ",
    "a  b\xe3\x80\x80\xe3\x80\x80"
    "c\td",
};

TEST(Strip, MatchesPython) {
  SKIP_WITHOUT_PYTHON();
  const auto expected = python_map(
      "def f(b):\n  s = b.decode()\n  return [s.strip(), s.lstrip(), s.rstrip()] + s.split()",
      kSpaceTexts);
  for (std::size_t i = 0; i < kSpaceTexts.size(); ++i) {
    SCOPED_TRACE(visible(kSpaceTexts[i]));
    const auto& py = expected[i].values;
    EXPECT_EQ(visible(strip(kSpaceTexts[i])), visible(py.at(0)));
    EXPECT_EQ(visible(lstrip(kSpaceTexts[i])), visible(py.at(1)));
    EXPECT_EQ(visible(rstrip(kSpaceTexts[i])), visible(py.at(2)));
    EXPECT_EQ(split_whitespace(kSpaceTexts[i]), std::vector<std::string>(py.begin() + 3, py.end()));
  }
}

// The one-pass form gives what joining the split words gives, invalid
// bytes included (they are never space).
TEST(Strip, CollapsedWhitespaceIsTheSplitWordsJoined) {
  std::vector<std::string> texts = kSpaceTexts;
  texts.push_back(
      "a\xff b\xc3 \xa9"
      "c  \xe3\x80");
  // Words already one space apart, and what ends such a stretch: a second
  // space, other white space, a space before a wide character, the end.
  for (const char* text :
       {"one two three", "one two  three four", "one two\tthree four ", "one two \xc2\xa0three",
        "one two \xc3\xa9t\xc3\xa9 four", " a b ", "a b\n", "a b \x1f"})
    texts.push_back(text);
  // Long texts, read sixteen bytes at a time: each kind of break placed at
  // every offset across two such stretches.
  const std::string words = "tea leaf, cup: kettle-brew 12 oolong (green) tin warm slow";
  for (const char* brk : {"  ", "\t", " \n", "\xc3\xa9", "\xc2\xa0", "\x01", "\x1f", "\x7f"}) {
    for (std::size_t at = 0; at <= 40; ++at) texts.push_back(words.substr(0, at) + brk + words);
  }
  for (const std::string& text : texts) {
    std::string joined;
    for (const std::string& word : split_whitespace(text))
      joined += (joined.empty() ? "" : " ") + word;
    EXPECT_EQ(collapse_whitespace(text), joined) << visible(text);
  }
}

// The whole whitespace set, code point by code point.
TEST(Strip, WhitespaceSetIsPythonsIsspace) {
  SKIP_WITHOUT_PYTHON();
  const std::string python =
      python_run("print(' '.join(str(c) for c in range(0x110000) if chr(c).isspace()))");
  std::string ours;
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (strip(from_u32(std::u32string(1, c))).empty()) {
      ours += (ours.empty() ? "" : " ") + std::to_string(c);
    }
  }
  EXPECT_EQ(ours + "\n", python);
}

TEST(StripChars, RemovesGivenCodePointsFromBothEnds) {
  EXPECT_EQ(strip_chars("xxhixyx", "xy"), "hi");
  EXPECT_EQ(strip_chars("\xc3\xa9\xc3\xa9"
                        "caf\xc3\xa9",
                        "\xc3\xa9"),
            "caf");
  EXPECT_EQ(strip_chars("\xf0\x9f\x98\x80mid\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"), "mid");
  EXPECT_EQ(strip_chars("  keep  ", ""), "  keep  ");
  EXPECT_EQ(strip_chars("aaaa", "a"), "");
}

// Ill-formed sequences of every kind: overlongs, surrogates, truncations,
// bytes that never occur, stray continuation bytes.
const std::vector<std::string> kBadUtf8 = {
    "\xc0\x80",
    "\xc1\xbf",
    "\xe0\x80\x80",
    "\xe0\x9f\xbf",
    "\xf0\x80\x80\x80",
    "\xf0\x8f\xbf\xbf",
    "\xed\xa0\x80",
    "\xed\xbf\xbf",
    "\xed\xa0\x80\xed\xb0\x80",
    "\xe2\x82",
    "\xe2\x82x",
    "\xf0\x9f\x98",
    "\xf0\x9f",
    "\xf0",
    "\xc3",
    "x\xc3",
    "\xf4\x90\x80\x80",
    "\xf5\x80\x80\x80",
    "\xf8\x88\x80\x80\x80",
    "\xfe\xff",
    "\x80",
    "\xbf\x80\xbf",
    "a\x80"
    "b",
    "\xc3\xa9\xa9",
    "\xe2\x28\xa1",
    "\xf0\x28\x8c\x28",
    "\xef\xbf\xbf\xf4\x8f\xbf\xbf",
    "ok \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
};

TEST(RepairUtf8, MatchesPythonDecodeReplace) {
  SKIP_WITHOUT_PYTHON();
  std::vector<std::string> inputs = kBadUtf8;
  std::mt19937 random(42);
  std::uniform_int_distribution<int> length(0, 12);
  // Bytes drawn mostly from lead and continuation ranges.
  const std::string alphabet =
      "a\x80\x8f\x90\x9f\xa0\xbf\xc0\xc2\xdf\xe0\xe1\xed\xee\xef\xf0\xf1\xf4\xf5\xff";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int i = 0; i < 5000; ++i) {
    std::string s;
    for (int k = length(random); k > 0; --k) s.push_back(alphabet[pick(random)]);
    inputs.push_back(s);
  }
  const auto expected = python_map(
      "def f(b):\n  s = b.decode('utf-8', 'replace')\n"
      "  try:\n    b.decode('utf-8')\n    valid = '1'\n  except UnicodeDecodeError:\n    valid = "
      "'0'\n"
      "  return [s, valid, str(len(s))]",
      inputs);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(visible(inputs[i]));
    ASSERT_EQ(visible(repair_utf8(inputs[i])), visible(expected[i].values.at(0)));
    ASSERT_EQ(is_valid_utf8(inputs[i]), expected[i].values.at(1) == "1");
    ASSERT_EQ(std::to_string(code_points(inputs[i])), expected[i].values.at(2));
  }
}

// Categories of every code point Python's Unicode version has assigned;
// ICU may know newer characters that Python still calls Cn.
TEST(UnicodeCategory, MatchesUnicodedataForAssignedCharacters) {
  SKIP_WITHOUT_PYTHON();
  const std::string python = python_run(
      "import unicodedata\nprint(''.join(unicodedata.category(chr(c)) for c in range(0x110000)))");
  ASSERT_EQ(python.size(), 2u * 0x110000 + 1);
  int mismatches = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    const std::string expected = python.substr(2 * c, 2);
    if (expected == "Cn") continue;
    if (unicode_category(c) != expected && ++mismatches < 20) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": " << unicode_category(c)
                    << " but python3 says " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(unicode_category(0x110000), "Cn");
}

TEST(CodePoints, RoundTripThroughU32) {
  const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
  EXPECT_EQ(to_u32(text), (std::u32string{U'a', 0xE9, 0x20AC, 0x1F600}));
  EXPECT_EQ(from_u32(to_u32(text)), text);
  EXPECT_EQ(code_points(text), 4u);
  // Ill-formed input reads as U+FFFD; code points that UTF-8 cannot hold
  // are written as U+FFFD.
  EXPECT_EQ(to_u32("\xed\xa0\x80"), (std::u32string{0xFFFD, 0xFFFD, 0xFFFD}));
  EXPECT_EQ(from_u32(std::u32string{0xD800, 0x110000, U'b'}),
            "\xef\xbf\xbd\xef\xbf\xbd"
            "b");
}

TEST(AsciiLower, LeavesNonAsciiBytesAlone) {
  EXPECT_EQ(ascii_lower("Content-TYPE \xc3\x89"), "content-type \xc3\x89");
  // Every byte, at each place of an eight-byte stretch and in the tail.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const char want = b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : c;
    for (std::size_t at = 0; at < 11; ++at) {
      std::string text(11, 'Q');
      text[at] = c;
      std::string expected(11, 'q');
      expected[at] = want;
      EXPECT_EQ(ascii_lower(text), expected) << "byte " << b << " at " << at;
    }
  }
}

// The search without a folded copy must find what searching the folded copy
// finds: every needle length around the sixteen-byte lanes, at every offset,
// in either case, with near misses (same first and last byte) before it,
// bytes outside ASCII left as they are, and each starting place.
TEST(FindAsciiFolded, FindsWhatTheLowerCaseCopyFinds) {
  std::mt19937 rng(5);
  const std::string letters = "aAbB/-\xc3\x89zZ12";
  for (std::size_t k = 1; k <= 20; ++k) {
    for (int round = 0; round < 40; ++round) {
      std::string needle;
      for (std::size_t i = 0; i < k; ++i) needle += letters[rng() % letters.size()];
      needle = ascii_lower(needle);
      std::string text;
      const std::size_t n = rng() % 70;
      for (std::size_t i = 0; i < n; ++i) text += letters[rng() % letters.size()];
      const std::string folded = ascii_lower(text);
      for (std::size_t from = 0; from <= text.size() + 1; ++from) {
        EXPECT_EQ(find_ascii_folded(text, needle, from), folded.find(needle, from))
            << "needle " << needle << " in " << text << " from " << from;
      }
    }
  }
  EXPECT_EQ(find_ascii_folded(std::string(40, 'x') + "CaNoNiCaL", "canonical"), 40u);
  EXPECT_EQ(find_ascii_folded("c\xc3\x89nonical", "canonical"), std::string::npos);
  EXPECT_EQ(find_ascii_folded("abc", ""), 0u);
}

}  // namespace
}  // namespace zelto
