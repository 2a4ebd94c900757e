// Link Score on a hand-made crawl: the graph it ranks is the followed links
// between the crawl's own URLs from its HTML pages answering 200, however
// the rows lie in the links table, and its answer's text is the JSON
// writer's text of the stored rows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/sqlite.h"
#include "outputs/crawl_tools/crawl_tools.h"
#include "stored_crawl.h"

namespace zelto::crawltools {
namespace {

constexpr const char* kHome = "https://shop.test/";
constexpr const char* kA = "https://shop.test/a";
constexpr const char* kQuoted = "https://shop.test/caf\xc3\xa9\"x\\";
constexpr const char* kGone = "https://shop.test/gone";
constexpr const char* kElsewhere = "https://other.test/";

struct Link {
  const char* src;
  const char* dst;
  const char* rel;
};

// In the order stored: kHome's links come twice, apart.
const Link kLinks[] = {
    {kHome, kA, nullptr},
    {kHome, kA, ""},            // a repeat counts once
    {kHome, kHome, ""},         // a link to the page itself is left out
    {kHome, kElsewhere, ""},    // not one of the crawl's URLs
    {kA, kQuoted, "NoFollow"},  // not followed, in any case
    {kA, kGone, "nofollowing"},
    {kA, kHome, "noopener"},
    {kGone, kHome, ""},  // a page answering 404 passes nothing
    {kQuoted, kA, ""},
    {kHome, kQuoted, ""},
    {kHome, kA, ""},
};

// The answer as a JSON object of the stored rows would be written.
std::string answer_of_rows(const std::filesystem::path& run) {
  sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
  Json scores = Json::object(), ranks = Json::object();
  for (const sql::Row& row : db.query("SELECT url, rank, score FROM link_score ORDER BY rowid")) {
    scores[row[0].as_text()] = row[2].as_int();
    ranks[row[0].as_text()] = row[1].as_real();
  }
  Json made =
      Json::parse(db.scalar("SELECT value FROM settings WHERE key = 'link_score'").as_text());
  return dumps(Json{{"made", true},
                    {"scores", scores},
                    {"ranks", ranks},
                    {"pages", made["pages"]},
                    {"links", made["links"]},
                    {"damping", kDamping}});
}

TEST(LinkScore, RanksTheFollowedLinksAndAnswersTheStoredRows) {
  testing::StoredCrawl crawl(kHome);
  for (const char* url : {kHome, kA, kQuoted}) crawl.page({.url = url, .html = "<p>x</p>"});
  crawl.page({.url = kGone, .html = "gone", .status = 404});
  crawl.save();
  std::map<std::string, std::uint32_t> id;
  {
    sql::Db db(crawl.run / "crawl.sqlite");
    for (const sql::Row& row : db.query("SELECT url FROM urls ORDER BY rowid")) {
      id.emplace(row[0].as_text(), static_cast<std::uint32_t>(id.size()));
    }
    for (const Link& l : kLinks) {
      db.execute("INSERT INTO links(src, dst, rel) VALUES(?, ?, ?)",
                 {l.src, l.dst, l.rel ? sql::Value(l.rel) : sql::Value()});
    }
    db.commit();
  }
  ASSERT_EQ(id.size(), 4u);
  EXPECT_EQ(dumps(Json::parse(link_score_get(crawl.run))["made"]), "false");

  const std::string made = link_score_make(crawl.run);
  EXPECT_EQ(made, answer_of_rows(crawl.run));
  EXPECT_EQ(link_score_get(crawl.run), made) << "asked again, the same text";

  const std::vector<std::pair<std::uint32_t, std::uint32_t>> followed = {
      {id[kHome], id[kA]}, {id[kHome], id[kQuoted]}, {id[kA], id[kHome]}, {id[kQuoted], id[kA]}};
  std::vector<double> want = pagerank(id.size(), followed);
  Json answer = Json::parse(made);
  EXPECT_EQ(answer["links"], 4);
  EXPECT_EQ(answer["pages"], 4);
  for (const auto& [url, i] : id) {
    EXPECT_EQ(answer["ranks"][url].get<double>(), want[i]) << url;
  }
  EXPECT_EQ(answer["scores"][kGone], 0) << "nothing links the 404 page";
  EXPECT_EQ(answer["scores"][kA], 100);

  link_score_store(crawl.run);
  EXPECT_EQ(link_score_get(crawl.run), made) << "made again, stored the same";
}

TEST(LinkScore, ACrawlWithoutUrlsHasEmptyMaps) {
  testing::StoredCrawl crawl(kHome);
  crawl.save();
  EXPECT_EQ(
      link_score_make(crawl.run),
      R"({"made": true, "scores": {}, "ranks": {}, "pages": 0, "links": 0, "damping": 0.85})");
}

}  // namespace
}  // namespace zelto::crawltools
