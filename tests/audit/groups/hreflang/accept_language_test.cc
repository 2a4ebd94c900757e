// The Accept-Language probe check on fixture probe rows, and on rows stored
// in a crawl database.
#include <gtest/gtest.h>

#include "audit/groups/hreflang/hreflang.h"
#include "core/sqlite.h"
#include "site.h"

namespace zelto::checks::hreflang {
namespace {

// Builds a stored probe the way the check recognises it: the purpose is "accept-language "
// followed by the variant, so row(u, "de", 301) carries "accept-language de". The variant "none"
// marks the request made without the header, which the other rows of that URL are compared with. A
// body left out is std::nullopt, and such rows differ by status and redirect target alone.
Probe row(std::string url, std::string variant, std::int64_t status, std::string to = "",
          std::optional<std::string> body = std::nullopt) {
  return Probe{std::move(url), status, "accept-language " + variant, std::move(to),
               std::move(body)};
}

const std::string kPrefix =
    "the answer changes with the visitor's language at one URL, and Googlebot sends no "
    "Accept-Language: ";

TEST(AcceptLanguage, NoRowsOfTheTestGiveNothingSoTheReadingGroupFallsBack) {
  // No value at all is a different answer from a result that judged nothing.
  EXPECT_FALSE(accept_language({}, ""));
  // A probe with another purpose counts as no row of this test, so it must not produce a result
  // either.
  EXPECT_FALSE(accept_language({Probe{"https://s.test/", 200, "robots", "", std::nullopt}}, ""));
}

struct Case {
  std::string name;
  std::vector<Probe> rows;
  std::vector<std::pair<std::string, std::string>> findings;
  // Counts URLs and not rows: three variants of one URL add 1, and two URLs with only a "none" row
  // add 2. A URL whose "none" row has status 0 has nothing to compare with and goes to
  // not_checkable instead.
  std::int64_t judged;
  std::int64_t not_checkable;
};

TEST(AcceptLanguage, JudgesEachUrlAgainstTheAnswerWithoutTheHeader) {
  const std::string u = "https://s.test/";
  const std::vector<Case> cases = {
      {"a 301 for de where none gets 200 is one finding",
       {row(u, "none", 200), row(u, "de", 301, "https://s.test/de/")},
       {{u, kPrefix + "Accept-Language de: 301 to https://s.test/de/, with none: 200"}},
       1,
       0},
      {"only rows without the header", {row(u, "none", 200), row(u + "a", "none", 404)}, {}, 2, 0},
      {"same redirect target and status class",
       {row(u, "none", 301, "/x"), row(u, "fr", 302, "/x")},
       {},
       1,
       0},
      {"same primary subtag",
       {row(u, "none", 200, "", "<html lang=en>"), row(u, "de", 200, "", "<html lang=en-US>")},
       {},
       1,
       0},
      {"another language, shown lower case",
       {row(u, "none", 200, "", "<html lang=en>"), row(u, "de", 200, "", "<html LANG=DE-de>")},
       {{u, kPrefix + "Accept-Language de: html lang de-de, with none: html lang en"}},
       1,
       0},
      {"three differences show two and the rest as a count",
       {row(u, "none", 200), row(u, "de", 301, "/de/"), row(u, "es", 500),
        row(u, "fr", 302, "/fr/")},
       {{u, kPrefix + "Accept-Language de: 301 to /de/, with none: 200; Accept-Language es: 500, "
                      "with none: 200 (+1 more)"}},
       1,
       0},
      {"no usable answer without the header",
       {row(u, "none", 0), row(u, "de", 301, "/de/")},
       {},
       0,
       1},
      {"a later row replaces an earlier one",
       {row(u, "none", 200), row(u, "de", 301, "/de/"), row(u, "de", 200)},
       {},
       1,
       0},
  };
  for (const auto& c : cases) {
    auto f = accept_language(c.rows, "");
    // Stops the test here, because the lines below read through f.
    ASSERT_TRUE(f) << c.name;
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& x : f->findings) got.emplace_back(x.url, x.evidence);
    EXPECT_EQ(got, c.findings) << c.name;
    EXPECT_EQ(f->judged, c.judged) << c.name;
    EXPECT_EQ(f->not_checkable, c.not_checkable) << c.name;
    // The scope in parentheses is the general wording; the stored crawl further down brings its
    // own through a setting.
    EXPECT_EQ(f->needs, "the crawl's Accept-Language test (the home page and its hreflang targets)")
        << c.name;
  }
}

TEST(AcceptLanguage, ReadsTheProbeRowsAndTheScopeStoredInTheCrawl) {
  using indexation::testing::Page;
  using indexation::testing::Site;
  Site site;
  site.pages = {Page{"https://s.test/", "<html lang=en><title>x</title></html>"}};
  // This text comes back word for word inside the parentheses of needs.
  site.settings["accept_language"] = "the home page only";
  auto run = indexation::testing::write_site("accept-language", site);
  {
    // The rows are committed and the writing handle goes out of scope before Crawl reads the same
    // run folder.
    sql::Db db(run / "crawl.sqlite");
    // Both rows have status 200 and no redirect, so the html lang read from the stored body is the
    // one thing that can tell them apart.
    db.execute("INSERT INTO probes(url, status, purpose, redirect_to, body) VALUES(?,?,?,?,?)",
               {"https://s.test/", 200, "accept-language none", "", sql::Blob{"<html lang=en>"}});
    db.execute("INSERT INTO probes(url, status, purpose, redirect_to, body) VALUES(?,?,?,?,?)",
               {"https://s.test/", 200, "accept-language fr", "", sql::Blob{"<html lang=fr>"}});
    db.commit();
  }
  Crawl c(run);
  auto f = accept_language(c);
  ASSERT_TRUE(f);
  // An assertion, since findings[0] is read next.
  ASSERT_EQ(f->findings.size(), 1u);
  EXPECT_EQ(f->findings[0].evidence,
            kPrefix + "Accept-Language fr: html lang fr, with none: html lang en");
  EXPECT_EQ(f->needs, "the crawl's Accept-Language test (the home page only)");
}

}  // namespace
}  // namespace zelto::checks::hreflang
