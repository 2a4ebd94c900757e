// The robots.txt explainer's store word over the real engine host:
// "robots explain RUN" on a stored crawl, for the live file and a draft.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/sqlite.h"
#include "engine_process.h"

namespace zelto::testing {
namespace {
namespace fs = std::filesystem;
using nlohmann::ordered_json;

void stored_crawl(const fs::path& dir, const std::string& robots) {
  fs::create_directories(dir);
  sql::Db db(dir / "crawl.sqlite");
  db.script(
      "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE urls(url TEXT PRIMARY KEY, state TEXT);"
      "CREATE TABLE sitemaps(url TEXT PRIMARY KEY, status INT, content_type TEXT, size INT, kind "
      "TEXT,"
      " n_urls INT, error TEXT, source TEXT);"
      "INSERT INTO settings VALUES('start', 'https://shop.test/');"
      "INSERT INTO settings VALUES('robots_status', '200');"
      "INSERT INTO settings VALUES('robots_url', 'https://shop.test/robots.txt');"
      "INSERT INTO urls VALUES('https://shop.test/', 'fetched');"
      "INSERT INTO urls VALUES('https://shop.test/admin/x', 'fetched');"
      "INSERT INTO urls VALUES('https://shop.test/app.js', 'fetched');"
      "INSERT INTO sitemaps VALUES('https://shop.test/sitemap.xml', 200, 'text/xml', 10, 'urlset', "
      "3,"
      " '', 'robots');");
  db.execute("INSERT INTO settings VALUES('robots_txt', ?)", {robots});
  db.commit();
}

TEST(RobotsExplain, TheLiveFileAndADraftOfAStoredCrawl) {
  Engine engine;
  stored_crawl(engine.runs() / "r1",
               "User-agent: *\nDisallow: /admin/\nSitemap: https://shop.test/sitemap.xml\n");
  Answer live = engine.run({"robots", "explain", "r1"});
  ASSERT_EQ(live.status, 0) << live.err;
  ordered_json r = ordered_json::parse(live.out);
  std::vector<std::string> keys;
  for (const auto& [k, v] : r.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"file", "lines", "crawlers", "source", "declared", "of",
                                            "robots_url"}));
  EXPECT_EQ(r["of"], "live");
  EXPECT_EQ(r["robots_url"], "https://shop.test/robots.txt");
  EXPECT_EQ(r["file"][0]["say"], "robots.txt answers 200: 3 lines, 71 bytes.");
  EXPECT_EQ(r["lines"][1]["urls"], 1);
  EXPECT_EQ(r["lines"][1]["of"], 3);
  EXPECT_EQ(r["lines"][2]["say"], "Declares a sitemap. This crawl read it: 3 URLs.");
  EXPECT_EQ(r["crawlers"][0]["blocked"], 1);

  Answer draft = engine.run({"robots", "explain", "r1"}, "User-agent: GPTBot\nDisallow: /\n");
  ASSERT_EQ(draft.status, 0) << draft.err;
  ordered_json d = ordered_json::parse(draft.out);
  EXPECT_EQ(d["of"], "draft");
  EXPECT_EQ(d["crawlers"][9]["crawler"], "GPTBot");
  EXPECT_EQ(d["crawlers"][9]["blocked"], 3);
  EXPECT_EQ(d["crawlers"][0]["blocked"], 0);

  Answer missing = engine.run({"robots", "explain", "nope"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("There is no crawl \"nope\""), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace zelto::testing
