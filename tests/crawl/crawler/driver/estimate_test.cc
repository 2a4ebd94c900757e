// The size estimate of the New Crawl sheet ("estimate get SITE") against the
// demo site's own figures: its crawl requests 123 URLs (92 HTML pages, 31
// images, style sheets and scripts), leaves 4 HTML pages out (robots.txt and
// its exclusions), and its XML Sitemaps list 74 URLs.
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

// A run folder of the demo's crawl: the URLs with their kind and state.
void demo_run(const fs::path& runs) {
  const fs::path dir = runs / "127.0.0.1_8000-20261228-070000";
  fs::create_directories(dir);
  sql::Db db(dir / "crawl.sqlite");
  db.script(
      "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE urls(url TEXT PRIMARY KEY, kind TEXT, depth INT, discovered_from TEXT, "
      "state TEXT, reason TEXT, tries INT DEFAULT 0);");
  db.execute("INSERT INTO settings VALUES('start', ?)", {std::string(kSite)});
  struct Rows {
    const char* kind;
    const char* state;
    int n;
  } rows[] = {{"html", "fetched", 91},
              {"html", "failed", 1},
              {"image", "fetched", 31},
              {"html", "skipped", 4}};
  int i = 0;
  for (const Rows& r : rows) {
    for (int k = 0; k < r.n; ++k) {
      db.execute("INSERT INTO urls(url, kind, state) VALUES(?, ?, ?)",
                 {std::string(kSite) + "u" + std::to_string(i++), r.kind, r.state});
    }
  }
  db.commit();
}

TEST(Estimate, AfterACrawlItIsTheSizeOfWhatThatCrawlRequested) {
  const fs::path runs = testkit::scratch_folder("zelto-estimate-", "runs");
  demo_run(runs);
  Json got = loads(estimate(kSite, kListed, runs));
  // The four pages left out are not requested by the next crawl either.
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
