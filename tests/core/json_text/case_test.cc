// lower(), upper() and casefold() against python3: a table of the
// well-known special cases, then every single character.
#include <gtest/gtest.h>

#include <sstream>

#include "core/text.h"
#include "python_oracle.h"

namespace zelto {
namespace {

using testing::python_map;
using testing::python_run;
using testing::visible;

const std::vector<std::string> kCaseTexts = {
    "Stra\xc3\x9f"
    "e",                // ß: upper SS, casefold ss
    "\xc4\xb0stanbul",  // İ: lower i + U+0307
    "\xce\x9f\xce\x94\xce\x9f\xce\xa3 \xce\x9f\xce\x94\xce\x9f\xce\xa3.",  // final sigma
    "\xce\xa3",                                                            // lone capital sigma
    "\xef\xac\x81"
    "ne",                                // ﬁ ligature
    "\xc5\x89",                          // ŉ: upper ʼN
    "\xc7\x84\xc7\x85\xc7\x86",          // Ǆ ǅ ǆ
    "\xe1\xbf\xbc",                      // ῼ
    "\xce\x90",                          // ΐ
    "\xe1\xbe\x88",                      // ᾈ
    "\xea\xad\xb0",                      // Cherokee small letter: casefold to capital
    "\xf0\x90\x90\x80\xf0\x90\x90\xa8",  // Deseret
    "MiXeD ascii 123",
    "bad \xff byte",
    // Longer than the stretches ASCII is recognised by, with a letter
    // outside ASCII in the first stretch, in the last bytes, or none.
    "\xc3\x89 THIRTY-TWO BYTES AND MORE [@] OF LATIN CAPITALS",
    "THIRTY-TWO BYTES AND MORE [@] OF LATIN CAPITALS, THEN \xc3\x89",
    "THIRTY-TWO BYTES AND MORE [@`{] OF LATIN CAPITALS ONLY",
};

TEST(CaseMapping, MatchesPythonOnSpecialCases) {
  SKIP_WITHOUT_PYTHON();
  const auto expected = python_map(
      "def f(b):\n  s = b.decode('utf-8', 'replace')\n  return [s.lower(), s.upper(), "
      "s.casefold()]",
      kCaseTexts);
  for (std::size_t i = 0; i < kCaseTexts.size(); ++i) {
    SCOPED_TRACE(visible(kCaseTexts[i]));
    EXPECT_EQ(visible(lower(kCaseTexts[i])), visible(expected[i].values.at(0)));
    EXPECT_EQ(visible(upper(kCaseTexts[i])), visible(expected[i].values.at(1)));
    EXPECT_EQ(visible(casefold(kCaseTexts[i])), visible(expected[i].values.at(2)));
  }
}

// Each character Python's Unicode version has assigned whose lower, upper
// or casefold differs from itself, one line per character.
TEST(CaseMapping, MatchesPythonForEverySingleCharacter) {
  SKIP_WITHOUT_PYTHON();
  const std::string python = python_run(
      "import unicodedata\n"
      "for c in range(0x110000):\n"
      "  s = chr(c)\n"
      "  if unicodedata.category(s) in ('Cn', 'Cs'): continue\n"
      "  m = (s.lower(), s.upper(), s.casefold())\n"
      "  if m != (s, s, s): print(c, *(x.encode().hex() for x in m))\n");
  std::istringstream lines(python);
  std::string line;
  int checked = 0;
  int mismatches = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    unsigned long code = 0;
    std::string hex[3];
    fields >> code >> hex[0] >> hex[1] >> hex[2];
    const std::string s = from_u32(std::u32string(1, static_cast<char32_t>(code)));
    const std::string ours[3] = {lower(s), upper(s), casefold(s)};
    for (int k = 0; k < 3; ++k) {
      std::string ours_hex;
      for (unsigned char b : ours[k]) {
        static constexpr char kDigits[] = "0123456789abcdef";
        ours_hex += kDigits[b >> 4];
        ours_hex += kDigits[b & 15];
      }
      if (ours_hex != hex[k] && ++mismatches < 20) {
        ADD_FAILURE() << "U+" << std::hex << code << " mapping " << k << ": " << ours_hex
                      << " but python3 gives " << hex[k];
      }
    }
    ++checked;
  }
  EXPECT_GT(checked, 2000);
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace zelto
