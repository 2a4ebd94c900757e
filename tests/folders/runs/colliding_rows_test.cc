// A Search Console export whose addresses a hostile site built to share
// one std::hash value: the window's read of the crawl (its lines) and the
// stored rows' index take about the time the same export of ordinary
// addresses takes. Before, 16,384 such rows made the read some
// thirty-five times as long, and 100,000 took almost a minute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colliding_names.h"
#include "core/sqlite.h"
#include "folders/runs/keyed.h"
#include "folders/runs/runs.h"
#include "stored_crawl.h"

namespace zelto::runs {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRows = 16384;
constexpr const char* kStart = "https://site.test/";

TEST(CollidingRows, TheRowsIndexTakesAddressesBuiltToCollideAsOrdinaryOnes) {
  const auto built = testkit::colliding_names("https://site.test/", kRows, "/");
  const auto ordinary = testkit::ordinary_names("https://site.test/", kRows, "/");
  auto fill = [](const std::vector<std::string>& keys) {
    Keyed rows;
    for (std::size_t i = 0; i < keys.size(); ++i) rows.at(keys[i]) = i;
    for (const std::string& k : keys) rows.at(k) = -1;  // each found again
    return rows;
  };
  Keyed kept;
  EXPECT_LT(testkit::slowdown([&] { kept = fill(built); }, [&] { fill(ordinary); }),
            testkit::kAtMostSlower);
  ASSERT_EQ(kept.size(), kRows);
  EXPECT_EQ(kept.rows().front().first, built.front()) << "the rows keep the order keys came in";
  EXPECT_EQ(*kept.find(built[77]), -1);
}

// A crawl of one page holding a kept Search Console export of kRows pages,
// one of them the crawled page.
class ExportedCrawl {
 public:
  explicit ExportedCrawl(const std::vector<std::string>& pages) : crawl_(kStart) {
    crawl_.page({.url = pages.front(), .html = "<title>One</title>"});
    crawl_.save();
    sql::Db db(crawl_.run / "crawl.sqlite");
    db.execute(
        "CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT, "
        "fetched_at REAL)");
    for (std::size_t i = 0; i < pages.size(); ++i) {
      db.execute("INSERT INTO source_rows(source, kind, key, data) VALUES('gsc', 'page', ?, ?)",
                 {pages[i], R"({"clicks": )" + std::to_string(i + 3) + R"(, "impressions": 90})"});
    }
    db.commit();
  }
  std::string lines() const {
    std::string out;
    write_crawl_lines(crawl_.run.parent_path(), crawl_.run.filename().string(),
                      [&](std::string_view piece) { out += piece; });
    return out;
  }

 private:
  testing::StoredCrawl crawl_;
};

TEST(CollidingRows, TheWindowReadsACrawlWithAnExportOfAddressesBuiltToCollideInTime) {
  const ExportedCrawl built(testkit::colliding_names(kStart, kRows, "/"));
  const ExportedCrawl ordinary(testkit::ordinary_names(kStart, kRows, "/"));
  std::string lines;
  EXPECT_LT(testkit::slowdown([&] { lines = built.lines(); }, [&] { ordinary.lines(); }),
            testkit::kAtMostSlower);
  EXPECT_NE(lines.find("{\"end\": true}"), std::string::npos) << lines.substr(0, 400);
}

}  // namespace
}  // namespace zelto::runs
