// Another crawler's JSON output whose addresses and row numbers a hostile
// site built to share one std::hash value imports in about the time the
// same output of ordinary names takes: the members of each object and the
// addresses the import keys its rows by are indexed by a keyed hash.
// Before, 16,384 such rows took some twenty-five times as long.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../../folders/paths/scratch.h"
#include "colliding_names.h"
#include "crawl/import/import.h"

namespace zelto::import {
namespace {
namespace fs = std::filesystem;
using zelto::testing::ScratchDir;

constexpr std::size_t kRows = 16384;

// SiteOne Crawler's output: its seo table's rows by number, its results by
// address, every address one of `paths`.
std::string siteone_output(const std::vector<std::string>& paths) {
  std::string seo, results;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& p = paths[i];
    seo += (i ? ",\"" : "\"") + p + "\": {\"urlPathAndQuery\": \"" + p + "\", \"title\": \"T" +
           std::to_string(i) + "\"}";
    results += std::string(i ? "," : "") + "{\"url\": \"https://e.test" + p +
               "\", \"status\": 200, \"type\": 1, \"size\": 100}";
  }
  return "{\"options\": {\"url\": \"https://e.test/\"}, \"tables\": {\"seo\": {\"rows\": {" + seo +
         "}}}, \"results\": [" + results + "]}";
}

TEST(CollidingNames, AnExportOfNamesBuiltToCollideImportsAsFastAsAnOrdinaryOne) {
  ScratchDir dir;
  const fs::path built = dir / "built.json", ordinary = dir / "ordinary.json";
  std::ofstream(built) << siteone_output(testkit::colliding_names("/p/", kRows));
  std::ofstream(ordinary) << siteone_output(testkit::ordinary_names("/p/", kRows));
  ASSERT_EQ(fs::file_size(built), fs::file_size(ordinary));
  ImportResult read;
  const double slower = testkit::slowdown([&] { read = read_siteone(built.string()); },
                                          [&] { read_siteone(ordinary.string()); });
  EXPECT_LT(slower, testkit::kAtMostSlower);
  ASSERT_EQ(read.rows.size(), kRows);
  EXPECT_EQ(read.rows.back().title, "T" + std::to_string(kRows - 1))
      << "each address finds its own seo row";
}

}  // namespace
}  // namespace zelto::import
