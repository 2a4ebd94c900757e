// The unavailable_after date readers and the check's verdict against a set
// clock. Expected instants were taken from Python's
// email.utils.parsedate_to_datetime (a date without zone read as UTC).
#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/errors.h"
#include "core/robots_dates.h"
#include "site.h"

namespace zelto::checks::indexation {
namespace {

// The instants are compared exactly as Unix seconds. "1 Jan 2000 00:00 EDT" omits its seconds and
// is four hours behind UTC, so it gives 946684800 + 14400 = 946699200. The weekday is not checked
// against the date: 25 Jun 2030 is a Tuesday, yet "Wed" is accepted.
TEST(Dates, Rfc5322AppendixAAndObsoleteForms) {
  struct Case {
    const char* text;
    double want;
  } cases[] = {
      {"Fri, 21 Nov 1997 09:55:06 -0600", 880127706},
      {"Tue, 1 Jul 2003 10:52:37 +0200", 1057049557},
      {"Thu, 13 Feb 1969 23:32:54 -0330", -27723426},
      {"Mon, 24 Nov 1997 14:22:01 -0800", 880410121},
      {"Fri, 21 Nov 1997 10:01:10 -0600", 880128070},
      {"Fri, 21 Nov 1997 11:00:00 -0600", 880131600},
      {"Thu,\r\n      13\r\n        Feb\r\n          1969\r\n      23:32\r\n"
       "               -0330 (Newfoundland Time)",
       -27723480},
      {"21 Nov 97 09:55:06 GMT", 880106106},
      {"Fri, 21 Nov 1997 09:55:06 -0000", 880106106},
      {"25 Jun 2010 15:00:00 PST", 1277506800},
      {"Monday, 25-Jun-2010 15:00:00 PST", 1277506800},
      {"Wed, 25 Jun 2030 15:00:00 GMT", 1908630000},
      {"1 Jan 2000 00:00 EDT", 946699200},
      {"Sat, 29 Feb 2020 12:00:00 +0000", 1582977600},
  };
  for (const auto& c : cases) EXPECT_EQ(read_rfc5322(c.text), c.want) << c.text;
  // A day missing from the calendar must throw rather than roll over into March, and a date
  // without a time is refused too.
  for (const char* bad : {"Sat, 30 Feb 2020 12:00:00 +0000", "next year", "2010-01-01",
                          "25 Jun 2010", "25 Foo 2010 10:00:00 GMT"}) {
    EXPECT_THROW(read_rfc5322(bad), ParseError) << bad;
  }
}

// "XYZ" gives 15:00 UTC, 1277478000, which is 28800 seconds before the same wall time in PST. Text
// that no reader takes ends as nullopt, not as an exception.
TEST(Dates, TheReadersAreTriedInTurn) {
  struct Case {
    const char* text;
    std::optional<double> want;
  } cases[] = {
      {"2030-06-25T10:00:00Z", 1908612000},
      {"2010-01-01", 1262304000},
      {"25 Jun 2010 15:00:00 XYZ", 1277478000},  // a zone reader 1 does not know: UTC
      {"next year", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_date(c.text), c.want) << c.text;
  EXPECT_EQ(read_fixed("25 Jun 2010 15:00:00 UTC"), 1277478000);
  EXPECT_THROW(read_fixed("25 Jun 2010 15:00:00 CET"), ParseError);
}

// A date equal to the clock has not passed, while 14:59:59 PST, one second earlier, has. The comma
// after "Wed" must not end the value, though the one before "nofollow" does. Quoted text is cut at
// 60 characters, which drops the final " on" of the long case.
TEST(Dates, UnavailableAfterIsJudgedAgainstTheClock) {
  const double now = 1277506800;  // 25 Jun 2010 15:00:00 PST
  // The clock is shared state, so it has to be set before the audit runs and put back afterwards
  // for later tests.
  robots_clock() = [now] { return now; };
  struct Case {
    const char* meta;
    const char* header;
    const char* evidence;
  } cases[] = {
      {"noindex", "", ""},
      {"unavailable_after: Wed, 25 Jun 2030 15:00:00 GMT", "", ""},
      {"unavailable_after: 25 Jun 2010 15:00:00 PST", "", ""},  // the very instant: not passed
      {"unavailable_after: 25 Jun 2010 14:59:59 PST", "",
       "unavailable_after date has passed: 25 Jun 2010 14:59:59 PST"},
      {"UNAVAILABLE_AFTER : 2010-01-01", "", "unavailable_after date has passed: 2010-01-01"},
      {"unavailable_after: next year", "", "unavailable_after does not parse: next year"},
      {"noindex, unavailable_after: 2030-06-25, nofollow", "", ""},
      {"", "googlebot: unavailable_after: 2010-01-01",
       "unavailable_after date has passed: 2010-01-01"},
      {"unavailable_after: soon, unavailable_after: 2001-01-01", "",
       "unavailable_after does not parse: soon"},
      {"unavailable_after: 2010-01-01T00:00:00Z and a very long tail of words that goes on", "",
       "unavailable_after does not parse: 2010-01-01T00:00:00Z and a very long tail of words that "
       "goes"},
  };
  testing::Site site;
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets its own URL, so a single audit covers them all and findings can be traced
    // back.
    testing::Page p{"https://shop.test/d" + std::to_string(n++),
                    std::string("<html><head><meta name=robots content=\"") + c.meta +
                        "\"></head><body>x</body></html>"};
    // An empty header string means the page is sent without X-Robots-Tag.
    if (*c.header) p.headers.push_back({"X-Robots-Tag", c.header});
    site.pages.push_back(p);
  }
  auto got = testing::audit(testing::write_site("dates", site));
  robots_clock() = [] { return zelto::now(); };
  const Final& f = got.at("IN-106");
  // Restarting the count rebuilds the same URLs, /d0 onwards, in case order.
  n = 0;
  for (const auto& c : cases) {
    std::string url = "https://shop.test/d" + std::to_string(n++);
    // Stays empty when the page has no finding, which is what an empty expected evidence stands
    // for.
    std::string found;
    for (const auto& x : f.findings) {
      if (x.url == url) found = x.evidence;
    }
    EXPECT_EQ(found, c.evidence) << c.meta << c.header;
  }
}

}  // namespace
}  // namespace zelto::checks::indexation
