// Whether a page's robots rules keep it out of the index, and where they
// say so: every form of the X-Robots-Tag header Google reads (for every
// crawler, for Googlebot by name, for another crawler), the robots meta,
// and the same answer read from a stored crawl with the field and from an
// older one without it.
#include <gtest/gtest.h>

#include "core/json.h"
#include "core/page_noindex.h"
#include "core/sqlite.h"
#include "scratch_folder.h"

namespace zelto {
namespace {

struct Case {
  const char* meta;
  std::vector<std::string> headers;
  const char* reason;
};

const Case CASES[] = {
    // the header's forms that keep the page out
    {"", {"noindex"}, "header"},
    {"", {"noindex, nofollow"}, "header"},
    {"", {"none"}, "header"},
    {"", {"NONE"}, "header"},
    {"", {"googlebot: noindex"}, "header:googlebot"},
    {"", {"GoogleBot:NoIndex, nofollow"}, "header:googlebot"},
    {"", {"max-snippet: 20, noindex"}, "header"},
    {"", {"noarchive", "noindex"}, "header"},
    {"", {"otherbot: nofollow, googlebot: none"}, "header:googlebot"},
    // the header's forms that do not
    {"", {"otherbot: noindex"}, ""},
    {"", {"bingbot: noindex, nofollow"}, ""},
    {"", {"googlebot: nofollow, otherbot: noindex"}, ""},
    {"", {"nofollow, noarchive"}, ""},
    {"", {"unavailable_after: Monday, 25-Jun-2040 15:00:00 PST"}, ""},
    {"", {"max-image-preview: large"}, ""},
    {"", {}, ""},
    // the meta, named first when both say so
    {"noindex, follow", {}, "meta"},
    {"NONE", {}, "meta"},
    {"noindex", {"noindex"}, "meta"},
    {"index, follow", {"googlebot: noindex"}, "header:googlebot"},
    {"nofollow", {}, ""},
    // an unavailable_after date that has passed, in either place and form
    {"unavailable_after: 2001-01-01", {}, "unavailable_after:meta"},
    {"index, unavailable_after: Fri, 25 Jun 2010 15:00:00 PST", {}, "unavailable_after:meta"},
    {"", {"unavailable_after: Fri, 25 Jun 2010 15:00:00 PST"}, "unavailable_after:header"},
    {"", {"googlebot: unavailable_after: 2010-06-25T15:00:00Z"}, "unavailable_after:header"},
    {"noindex", {"unavailable_after: 2001-01-01"}, "meta"},
    {"", {"unavailable_after: 2001-01-01", "noindex"}, "header"},
    // one still to come, one for another crawler, one that does not read
    {"unavailable_after: 2040-01-01T00:00:00Z", {}, ""},
    {"", {"bingbot: unavailable_after: 2001-01-01"}, ""},
    {"unavailable_after: someday", {}, ""},
};

TEST(PageNoindex, TheReasonOfEveryForm) {
  for (const Case& c : CASES) {
    std::string shown = c.meta;
    for (const auto& h : c.headers) shown += " | " + h;
    EXPECT_EQ(noindex_reason(c.meta, c.headers), c.reason) << shown;
  }
}

TEST(PageNoindex, RulesAreGroupedByTheCrawlerNamedBeforeThem) {
  auto rules = x_robots_rules("noarchive, otherbot: noindex, nofollow, googlebot: none");
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].agent, "");
  EXPECT_EQ(rules[0].rules, std::vector<std::string>{"noarchive"});
  EXPECT_EQ(rules[1].agent, "otherbot");
  EXPECT_EQ(rules[1].rules, (std::vector<std::string>{"noindex", "nofollow"}));
  EXPECT_EQ(rules[2].agent, "googlebot");
  EXPECT_EQ(rules[2].rules, std::vector<std::string>{"none"});
  // A rule with a value names no crawler; a date's time is no crawler either.
  auto dated = x_robots_rules("unavailable_after: Monday, 25-Jun-2040 15:00:00 PST");
  ASSERT_EQ(dated.size(), 1u);
  EXPECT_EQ(dated[0].agent, "");
  EXPECT_EQ(dated[0].rules.size(), 2u);
}

// A crawl database with the page rows and their stored headers; with
// `field`, the rows keep their reason as a crawl now writes it.
std::filesystem::path stored(const std::string& name, bool field) {
  auto dir = testkit::scratch_folder("noindex", name);
  sql::Db db(dir / "crawl.sqlite");
  db.script(std::string("CREATE TABLE responses(url TEXT PRIMARY KEY, robots TEXT") +
            (field ? ", noindex TEXT" : "") +
            ");"
            "CREATE TABLE headers(url TEXT PRIMARY KEY, headers TEXT);");
  const std::pair<const char*, const char*> pages[] = {
      {"/meta", "noindex"}, {"/header", ""}, {"/google", ""}, {"/other", ""}, {"/plain", ""}};
  for (const auto& [url, robots] : pages)
    db.execute("INSERT INTO responses(url, robots) VALUES(?, ?)", {url, robots});
  const std::pair<const char*, const char*> headers[] = {
      {"/header", "NONE"}, {"/google", "googlebot: noindex"}, {"/other", "otherbot: noindex"}};
  for (const auto& [url, value] : headers) {
    Json list = Json::array(
        {Json::array({"Content-Type", "text/html"}), Json::array({"x-robots-tag", value})});
    db.execute("INSERT INTO headers VALUES(?, ?)", {url, list.dump()});
  }
  if (field) {
    // The page a newer crawl wrote keeps its own reason; the others were
    // written before the field was.
    db.execute("UPDATE responses SET noindex='header' WHERE url='/plain'");
  }
  db.commit();
  return dir / "crawl.sqlite";
}

std::map<std::string, std::string> reasons(const std::filesystem::path& file) {
  sql::Db db(file, {.read_only = true, .create = false});
  std::map<std::string, std::string> out;
  db.each("SELECT p.url, " + noindex_sql(db, "p") + " FROM responses p", {},
          [&](const sql::Row& r) {
            out[r[0].as_text()] = r[1].as_text();
            return true;
          });
  return out;
}

TEST(PageNoindex, AStoredCrawlReadsRightWithTheFieldAndWithout) {
  const std::map<std::string, std::string> older = {{"/meta", "meta"},
                                                    {"/header", "header"},
                                                    {"/google", "header:googlebot"},
                                                    {"/other", ""},
                                                    {"/plain", ""}};
  EXPECT_EQ(reasons(stored("older", false)), older);
  auto newer = older;
  newer["/plain"] = "header";
  EXPECT_EQ(reasons(stored("newer", true)), newer);
}

TEST(PageNoindex, ACrawlWithoutHeadersReadsTheMetaAlone) {
  auto dir = testkit::scratch_folder("noindex", "bare");
  {
    sql::Db db(dir / "crawl.sqlite");
    db.script(
        "CREATE TABLE responses(url TEXT, robots TEXT);"
        "INSERT INTO responses VALUES('/a', 'none'), ('/b', NULL);");
  }
  EXPECT_EQ(reasons(dir / "crawl.sqlite"),
            (std::map<std::string, std::string>{{"/a", "meta"}, {"/b", ""}}));
}

}  // namespace
}  // namespace zelto
