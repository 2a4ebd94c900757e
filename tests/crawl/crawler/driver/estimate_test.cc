// The size estimate of the New Crawl sheet ("estimate get SITE") against the
// demo site's own figures: its crawl requests 123 URLs, of which 92 are HTML
// pages (answers 200 with HTML), 17 HTML addresses that redirect or fail and
// 14 images, style sheets and scripts; it leaves 4 HTML pages out
// (robots.txt and its exclusions), and its XML Sitemaps list 74 URLs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/json.h"
#include "core/sqlite.h"
#include "crawl/crawler/driver/estimate.h"
#include "scratch_folder.h"

namespace zelto::crawl {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSite = "http://127.0.0.1:8000/";
constexpr long long kListed = 74;
constexpr long long kCrawled = 123;

// A run folder of the demo's crawl: the URLs with their kind and state, and
// the answers of those fetched.
void demo_run(const fs::path& runs, const std::string& name = "127.0.0.1_8000-20261228-070000") {
  const fs::path dir = runs / name;
  fs::create_directories(dir);
  sql::Db db(dir / "crawl.sqlite");
  db.script(
      "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE urls(url TEXT PRIMARY KEY, kind TEXT, depth INT, discovered_from TEXT, "
      "state TEXT, reason TEXT, tries INT DEFAULT 0);"
      "CREATE TABLE responses(url TEXT PRIMARY KEY, status INT, content_type TEXT);");
  db.execute("INSERT INTO settings VALUES('start', ?)", {std::string(kSite)});
  struct Rows {
    const char* kind;
    const char* state;
    int status;  // 0: no answer
    const char* type;
    int n;
  } rows[] = {{"html", "fetched", 200, "text/html; charset=utf-8", 92},
              {"html", "fetched", 301, "text/html", 10},
              {"html", "fetched", 404, "text/html", 6},
              {"html", "failed", 0, "", 1},
              {"image", "fetched", 200, "image/png", 14},
              {"html", "skipped", 0, "", 4}};
  int i = 0;
  for (const Rows& r : rows) {
    for (int k = 0; k < r.n; ++k) {
      const std::string url = std::string(kSite) + "u" + std::to_string(i++);
      db.execute("INSERT INTO urls(url, kind, state) VALUES(?, ?, ?)", {url, r.kind, r.state});
      if (r.status)
        db.execute("INSERT INTO responses VALUES(?, ?, ?)",
                   {url, static_cast<std::int64_t>(r.status), std::string(r.type)});
    }
  }
  db.commit();
}

TEST(Estimate, AfterACrawlItIsTheSizeOfWhatThatCrawlRequested) {
  const fs::path runs = testkit::scratch_folder("zelto-estimate-", "runs");
  demo_run(runs);
  Json got = loads(estimate(kSite, kListed, runs));
  // The four pages left out are not requested by the next crawl either, and
  // the addresses that redirect or fail are URLs, not HTML pages (the
  // window's every count has the crawl at 92 HTML pages).
  EXPECT_EQ(got["pages"], 92) << got.dump();
  EXPECT_EQ(got["urls"], kCrawled) << got.dump();
}

TEST(Estimate, FromTheSitemapsAloneItIsNearTheSitesSize) {
  const fs::path runs = testkit::scratch_folder("zelto-estimate-", "no-runs");
  Json got = loads(estimate(kSite, kListed, runs));
  EXPECT_EQ(got["pages"], kListed);
  const long long urls = got["urls"].get<long long>();
  // Within a quarter of the 123 URLs the crawl meets.
  EXPECT_LE(std::llabs(urls - kCrawled), kCrawled / 4) << got.dump();
}

}  // namespace
}  // namespace zelto::crawl
