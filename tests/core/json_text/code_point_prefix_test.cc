// The first code points of a text, three ways: the bytes as they stand,
// always repaired, and repaired only when cut. They agree on well-formed
// UTF-8 and part on ill-formed bytes.
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"

namespace zelto {
namespace {

struct Prefix {
  std::string text;
  std::size_t n;
  std::string bytes;     // first_code_points
  std::string repaired;  // first_code_points_repaired
  std::string cut;       // cut_code_points
};

const std::string kFffd = "\xef\xbf\xbd";

const Prefix kPrefixes[] = {
    {"", 3, "", "", ""},
    {"abc", 3, "abc", "abc", "abc"},
    {"abcd", 3, "abc", "abc", "abc"},
    {"abc", 0, "", "", ""},
    {"caf\xc3\xa9", 3, "caf", "caf", "caf"},  // never half of the two-byte é
    {"caf\xc3\xa9", 4, "caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9"},
    {"\xe2\x82\xac\xe2\x82\xac", 1, "\xe2\x82\xac", "\xe2\x82\xac", "\xe2\x82\xac"},
    {"\xf0\x9f\x98\x80x", 1, "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    {"\xf0\x9f\x98\x80x", 0, "", "", ""},
    // A truncated sequence: one lead byte, one U+FFFD.
    {"a\xe2\x82", 1, "a", "a", "a"},
    {"a\xe2\x82", 2, "a\xe2\x82", "a" + kFffd, "a\xe2\x82"},
    // A stray continuation byte starts no code point of its own in the
    // bytes, but decodes as one U+FFFD.
    {"\x80"
     "ab",
     1,
     "\x80"
     "a",
     kFffd, kFffd},
    {"\xff", 5, "\xff", kFffd, "\xff"},
    {"\xc3\xa9\xffz", 2, "\xc3\xa9\xff", "\xc3\xa9" + kFffd, "\xc3\xa9" + kFffd},
};

TEST(CodePointPrefix, CutsAtCodePointsAndRepairsAsNamed) {
  for (const Prefix& p : kPrefixes) {
    const std::string at = testing::PrintToString(p.text) + " n=" + std::to_string(p.n);
    EXPECT_EQ(first_code_points(p.text, p.n), p.bytes) << at;
    EXPECT_EQ(first_code_points_repaired(p.text, p.n), p.repaired) << at;
    EXPECT_EQ(cut_code_points(p.text, p.n), p.cut) << at;
    const std::string_view view = first_code_points_view(p.text, p.n);
    EXPECT_EQ(view, p.bytes) << at;
    EXPECT_EQ(view.data(), p.text.data()) << at;
  }
}

}  // namespace
}  // namespace zelto
