// Canonical percent-encoding and rule patterns.
#include <gtest/gtest.h>

#include "crawl/robots/robots.h"

using zelto::robots::canon;
using zelto::robots::compile_rule;

// Checks how a path is brought to one spelling and how a compiled rule then matches a text. The
// first table compares the whole output of canon; the second compiles each rule and asks match for
// a verdict. Escapes tie the two together: canon leaves "%2A" and "%24" escaped, so a compiled
// rule can tell them from a wildcard and an anchor.
TEST(Canon, DecodesUnreservedEscapesOnlyAndComparesOctets) {
  struct Case {
    const char* in;
    const char* out;
    const char* why;
  };
  // In "/x%4" the percent sign lacks two hex digits, so it is plain text: it becomes "%25" and the
  // 4 follows, giving "/x%254".
  const Case cases[] = {
      {"/foo/bar/\xE3\x83\x84", "/foo/bar/%E3%83%84", "raw non-ASCII is encoded"},
      {"/foo/bar/%E3%83%84", "/foo/bar/%E3%83%84", "its escapes stay"},
      {"/a%2fb", "/a%2Fb", "an escaped slash stays escaped"},
      {"/a%3Fb", "/a%3Fb", "an escaped question mark stays escaped"},
      {"/a%26b", "/a%26b", "an escaped ampersand stays escaped"},
      {"/%2A%24", "/%2A%24", "escaped star and dollar sign stay escaped"},
      {"/%7euser", "/~user", "unreserved escapes are decoded"},
      {"/caf%c3%a9", "/caf%C3%A9", "hex digits come out upper case"},
      {"%", "%25", "a lone percent sign is encoded"},
      {"%E9", "%E9", "an escaped byte that is not UTF-8 stays itself"},
      {"/caf\xE9", "/caf%E9", "a raw byte that is not UTF-8 is encoded as itself"},
      {"/%41%2d%5F", "/A-_", "escapes of unreserved characters are decoded"},
      // Decoded once to "%41"; that percent sign is then encoded again.
      {"%2541", "%2541", "decoding happens once"},
      {"/a b", "/a%20b", "a space is encoded"},
      {"/a+b", "/a+b", "a plus sign stays"},
      {"", "", "the empty text stays empty"},
      {"/x%", "/x%25", "a trailing percent sign is encoded"},
      {"/x%4", "/x%254", "a percent sign with one digit is encoded"},
  };
  for (const auto& c : cases) EXPECT_EQ(canon(c.in), c.out) << c.why;
}

TEST(RulePattern, WildcardsAndAnchor) {
  struct Case {
    const char* rule;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"/fish*", "/fish", true},
      {"/fish*", "/fish.html", true},
      {"/fish*", "/fishheads", true},
      {"/fish*", "/catfish", false},
      {"/*.php$", "/filename.php", true},
      {"/*.php$", "/filename.php5", false},
      {"/*.php$", "/filename.php?parameters", false},
      {"/fish*.php", "/fishheads/catfish.php?parameters", true},
      {"/$", "/", true},
      {"/$", "/a", false},
      {"$", "", true},
      {"$", "/", false},
      {"/a(b[c].d", "/a(b[c].d/e", true},  // regex characters are literal
      {"/a(b", "/aab", false},
      {"/a$b", "/a%24b", true},  // "$" not at the end is a literal dollar
      {"/x%24", "/x", false},    // an escaped dollar never anchors
      {"/x%24", "/x%24", true},
      {"/x%2Ay", "/xzzy", false},  // an escaped star is never a wildcard
      {"/x%2Ay", "/x%2Ay", true},
      {"/a**b", "/ab", true},
      {"*", "/anything", true},
      {"", "/anything", true},
      {"abc", "/abc", false},  // a value not starting with / or * never matches an address
  };
  for (const auto& c : cases)
    EXPECT_EQ(compile_rule(c.rule).match(c.text), c.match) << c.rule << " on " << c.text;
}
