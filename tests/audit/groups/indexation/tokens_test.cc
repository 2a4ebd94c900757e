// Robots directive values cut into directives and tokens, and the unknown
// and space-separated rules the misspelled-token check reports.
#include <gtest/gtest.h>

#include "audit/groups/indexation/tokens.h"
#include "site.h"

namespace zelto::checks::indexation {
namespace {

using Strings = std::vector<std::string>;

// Cutting leaves letter case alone and drops empty pieces, so " , noindex,,," gives just
// "noindex". A comma right after a weekday in an unavailable_after value does not cut: the piece
// that follows is joined back with ", ", even when empty, which is why "Monday,,noindex" gives
// "unavailable_after: Monday, " with its trailing blank.
TEST(Directives, SplitAtCommasKeepingAWeekdayDateWhole) {
  struct Case {
    const char* value;
    Strings want;
  } cases[] = {
      {"noindex, nofollow", {"noindex", "nofollow"}},
      {"NoIndex,NoFollow", {"NoIndex", "NoFollow"}},
      {" , noindex,,,", {"noindex"}},
      {"", {}},
      {"noindex nofollow", {"noindex nofollow"}},
      {"unavailable_after: Monday, 25-Jun-2010 15:00:00 PST, noarchive",
       {"unavailable_after: Monday, 25-Jun-2010 15:00:00 PST", "noarchive"}},
      {"Unavailable_After: MON, 25 Jun 2010", {"Unavailable_After: MON, 25 Jun 2010"}},
      {"unavailable_after: 25 Jun 2010 15:00:00 PST, noarchive",
       {"unavailable_after: 25 Jun 2010 15:00:00 PST", "noarchive"}},
      {"unavailable_after: Monday,,noindex", {"unavailable_after: Monday, ", "noindex"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_directives(c.value), c.want) << c.value;
}

// Tokens are lowercased, and a directive is cut at spaces only when every word in it is known. One
// misspelling therefore keeps "noindex nofolow" whole, and the blank in "max-snippet: 20
// noimageindex" does the same, while "max-snippet:20" splits off. A crawler prefix such as
// "googlebot:" stays on its token here.
TEST(Directives, TokensReadSpacedListsOfKnownWordsOnly) {
  struct Case {
    const char* value;
    Strings want;
  } cases[] = {
      {"NoIndex,NoFollow", {"noindex", "nofollow"}},
      {"noindex nofollow", {"noindex", "nofollow"}},
      {"noindex nofolow", {"noindex nofolow"}},
      {"max-snippet:20 noimageindex", {"max-snippet:20", "noimageindex"}},
      {"max-snippet: 20 noimageindex", {"max-snippet: 20 noimageindex"}},
      {"googlebot: noindex, nofollow", {"googlebot: noindex", "nofollow"}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens({c.value}), c.want) << c.value;
  // A rule that takes a value is known by its name with the colon, in either case and even with
  // nothing after it; the bare name is not. A single word is no spaced list, so spaced gives no
  // value for it.
  EXPECT_TRUE(known("MAX-SNIPPET:-1"));
  EXPECT_TRUE(known("max-snippet:"));
  EXPECT_FALSE(known("max-snippet"));
  EXPECT_FALSE(known("googlebot:"));
  EXPECT_FALSE(spaced("noindex").has_value());
}

// The result is the number of values holding the word, not the number of times it occurs:
// "noindex, noindex" in one value is 1, two values are 2. "none" is not expanded to noindex, and a
// blank before the colon still lets "max-snippet : 5" match by name.
TEST(Directives, HasCountsEachValueOnce) {
  struct Case {
    Strings values;
    const char* word;
    int want;
  } cases[] = {
      {{"noindex, noindex"}, "noindex", 1},
      {{"noindex", "NOINDEX"}, "noindex", 2},
      {{"none"}, "noindex", 0},
      {{"max-snippet : 5"}, "max-snippet", 1},
      {{"noindex nofolow"}, "noindex", 0},
      {{"googlebot: noindex"}, "noindex", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(has(c.values, c.word), c.want) << c.values.front();
}

// The misspelled-token check over pages whose meta robots hold each value.
TEST(MisspelledTokens, GooglesRulesPassAndUnknownOnesAreNamed) {
  // Three outcomes are covered: a pass, unknown values, and a spaced list of known rules, which
  // alone carries the review severity. Unknown values win when both occur, so "noindex nofollow,
  // nofolow" names just nofolow. The evidence stops at five names, as the seven letters a to g
  // show.
  struct Case {
    const char* content;
    const char* evidence;  // "" passes
    bool review;
  } cases[] = {
      // Every rule of Google's robots meta list.
      {"all", "", false},
      {"noindex", "", false},
      {"nofollow", "", false},
      {"none", "", false},
      {"noarchive", "", false},
      {"nositelinkssearchbox", "", false},
      {"nosnippet", "", false},
      {"indexifembedded", "", false},
      {"max-snippet: 50", "", false},
      {"max-image-preview:large", "", false},
      {"max-video-preview:-1", "", false},
      {"notranslate", "", false},
      {"noimageindex", "", false},
      {"unavailable_after: 25 Jun 2030 15:00:00 GMT", "", false},
      {"NOINDEX,NoFollow", "", false},
      {"noindx", "unknown robots values: noindx", false},
      {"noindex, nofolow", "unknown robots values: nofolow", false},
      {"max-snippet", "unknown robots values: max-snippet", false},
      {"noindex nofolow", "unknown robots values: noindex nofolow", false},
      {"a, b, c, d, e, f, g", "unknown robots values: a, b, c, d, e", false},
      {"noindex nofollow",
       "rules separated by spaces, not commas: noindex nofollow (read here as noindex, "
       "nofollow; Google documents comma-separated rules only)",
       true},
      {"noindex nofollow, nofolow", "unknown robots values: nofolow", false},
  };
  testing::Site site;
  int n = 0;
  for (const auto& c : cases) {
    // The number in the URL is the row's index, which is how the second loop finds each row's page
    // again.
    site.pages.push_back({"https://shop.test/p" + std::to_string(n++),
                          std::string("<html><head><meta name=robots content=\"") + c.content +
                              "\"></head><body>x</body></html>"});
  }
  auto got = testing::audit(testing::write_site("tokens", site));
  const Final& f = got.at("IN-111");
  // After the first loop n equals the number of rows, so this demands that passing pages are
  // judged too, not skipped.
  EXPECT_EQ(f.judged, n);
  n = 0;
  for (const auto& c : cases) {
    std::string url = "https://shop.test/p" + std::to_string(n++);
    auto it = std::find_if(f.findings.begin(), f.findings.end(),
                           [&](const Finding& x) { return x.url == url; });
    if (std::string(c.evidence).empty()) {
      // The message reads through the iterator, which is valid because gtest evaluates streamed
      // operands only when the expectation fails, and then a finding exists.
      EXPECT_EQ(it, f.findings.end()) << c.content << ": " << it->evidence;
      continue;
    }
    // This has to be an ASSERT: the lines below dereference the iterator.
    ASSERT_NE(it, f.findings.end()) << c.content;
    EXPECT_EQ(it->evidence, c.evidence);
    EXPECT_EQ(it->severity, c.review ? std::optional<std::string>("review") : std::nullopt)
        << c.content;
  }
}

// The same check over pages sent with an X-Robots-Tag header: a rule list
// after a crawler's name is that crawler's, and its rules are judged
// without the name.
TEST(MisspelledTokens, AHeadersCrawlerNameIsNoUnknownValue) {
  // With a header, the crawler name is removed before judging, so "googlebot: noindx" reports
  // noindx alone. A colon does not by itself make a crawler name: unavailable_after and
  // max-snippet are still read as rules.
  struct Case {
    const char* header;
    const char* evidence;  // "" passes
  } cases[] = {
      {"googlebot: noindex", ""},
      {"GoogleBot: NoIndex, nofollow", ""},
      {"otherbot: noindex, nofollow", ""},
      {"googlebot: noindex, otherbot: none", ""},
      {"unavailable_after: Monday, 25-Jun-2040 15:00:00 PST", ""},
      {"max-snippet: 20, noindex", ""},
      {"noindx", "unknown robots values: noindx"},
      {"googlebot: noindx", "unknown robots values: noindx"},
      {"otherbot: noindex, nofolow", "unknown robots values: nofolow"},
  };
  testing::Site site;
  int n = 0;
  for (const auto& c : cases) {
    // The body has no meta robots, so the header is the sole source of directives on these pages.
    site.pages.push_back({"https://shop.test/h" + std::to_string(n++),
                          "<html><head><title>h</title></head><body>x</body></html>",
                          200,
                          {{"X-Robots-Tag", c.header}}});
  }
  auto got = testing::audit(testing::write_site("header-tokens", site));
  const Final& f = got.at("IN-111");
  n = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(testing::evidence_of(f, "https://shop.test/h" + std::to_string(n++)), c.evidence)
        << c.header;
  }
}

}  // namespace
}  // namespace zelto::checks::indexation
