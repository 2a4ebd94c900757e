// Learned prices in a scratch data folder and the estimate that reads them.
#include <gtest/gtest.h>

#include "core/files.h"
#include "scratch_folder.h"
#include "sources/dataforseo/dataforseo.h"

namespace zelto::dataforseo {
namespace {

namespace fs = std::filesystem;

fs::path use_data(const std::string& name) {
  fs::path d = testkit::scratch_folder("dfs-prices", name) / "data";
  setenv("ZELTO_DATA", d.c_str(), 1);
  return d;
}

TEST(DataForSeoPrices, KeepsTheNewestTwentyRoundedPerKind) {
  fs::path data = use_data("keep");
  dfs_costs_keep({});
  EXPECT_FALSE(fs::exists(data)) << "an empty record touches nothing";

  Json eighteen = Json::array();
  for (int i = 0; i < 18; ++i) eighteen.push_back(0.001 * i);
  fs::create_directories(data);
  write_atomic(dfs_costs_file(), dumps(Json{{"other", {1}}, {"copies", eighteen}}));
  dfs_costs_keep({{"copies", {0.1, 0.2, 0.3, 0.4, 0.5}}, {"brand", {0.00123456789, 0}}});
  Json kept = loads(read_file(dfs_costs_file()));
  EXPECT_EQ(kept["other"], Json::array({1})) << "kinds the run did not use stay";
  ASSERT_EQ(kept["copies"].size(), 20u);
  EXPECT_DOUBLE_EQ(kept["copies"][0].get<double>(), 0.003) << "the three oldest are dropped";
  EXPECT_DOUBLE_EQ(kept["copies"][19].get<double>(), 0.5);
  EXPECT_EQ(dumps(kept["brand"]), "[0.001235, 0.0]");
  EXPECT_EQ(dumps(kept), read_file(dfs_costs_file())) << "one line, Python's separators";

  write_atomic(dfs_costs_file(), "not json");
  dfs_costs_keep({{"brand", {0.002}}});
  EXPECT_EQ(read_file(dfs_costs_file()), R"({"brand": [0.002]})");
}

TEST(DataForSeoPrices, AnUnwritableDataFolderIsASentence) {
  // A data folder below a plain file cannot be made, not even by root.
  fs::path plain = use_data("unwritable").parent_path() / "plain";
  write_atomic(plain, "a file, not a folder");
  setenv("ZELTO_DATA", (plain / "data").c_str(), 1);
  try {
    dfs_costs_keep({{"brand", {0.5}}});
    ADD_FAILURE() << "a folder that cannot be written must be said";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("could not keep the prices"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(read_file(plain), "a file, not a folder");
}

TEST(DataForSeoEstimate, WorkedExamplesFromTheList) {
  use_data("estimate-list");
  struct Case {
    long long pages, prompts;
    double cap;
    long long searches;
    long long calls;
    std::size_t rows;
    double total, rounded;
    const char* said;
  };
  const Case cases[] = {
      {20, 0, 1.0, 0, 62, 5, 0.81, 1.0,
       "up to about $1.00, rounded up to be safe; never more than your cap of $1.00"},
      {20, 10, 1.0, 5, 97, 8, 1.3, 1.5, nullptr},
      {200, 20, 10, 20, 702, 8, 9.09, 10.0,
       "up to about $10.00, rounded up to be safe; never more than your cap of $10.00"},
      {0, 0, 1.0, 0, 2, 2, 0.01, 0.5, nullptr},
      {20, 5, 1.0, 0, 72, 7, 1.03, 1.5, nullptr},  // prompts alone: no AI Overview row
  };
  for (const auto& k : cases) {
    Json e = dfs_estimate(k.pages, k.prompts, k.cap, k.searches);
    EXPECT_EQ(e["calls"], k.calls) << k.pages;
    EXPECT_EQ(e["rows"].size(), k.rows) << k.pages;
    EXPECT_DOUBLE_EQ(e["total"].get<double>(), k.total) << k.pages;
    EXPECT_DOUBLE_EQ(e["rounded"].get<double>(), k.rounded) << k.pages;
    EXPECT_TRUE(e["unknown"].empty());
    if (k.said) {
      EXPECT_EQ(e["said"], k.said);
    }
  }
  Json e = dfs_estimate();
  std::vector<std::string> keys;
  for (auto& [key, v] : e.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"calls", "rows", "total", "rounded", "unknown", "cap",
                                            "said"}));
  EXPECT_EQ(e["rows"][3]["source"],
            "DataForSEO's price list, read November 5, 2026: Live search, 10 results");
}

TEST(DataForSeoEstimate, LearnedPricesAreTheMiddleOfTheirCosts) {
  fs::path data = use_data("estimate-learned");
  fs::create_directories(data);
  write_atomic(dfs_costs_file(), R"({"brand": [0.003, 0.002], "business": [0.0025], )"
                                 R"("copies": [0.002, 0.0021, 0.0025, 0.003], "index-bing": [], )"
                                 R"("index-google": [0, 0]})");
  Json rows = dfs_estimate(1)["rows"];
  struct Want {
    std::size_t at;
    const char* kind;
    double unit;
    const char* source;
  };
  const Want want[] = {
      {0, "index-google", 0.0, "your last 2 calls"},
      {1, "index-bing", 0.01,
       "DataForSEO's price list, read November 5, 2026: Live search with the site: operator, 5 "
       "× $0.002"},
      {2, "copies", 0.0025, "your last 4 calls"},
      {3, "brand", 0.003, "your last 2 calls"},
      {4, "business", 0.0025, "your last 1 call"},
  };
  for (const auto& w : want) {
    EXPECT_EQ(rows[w.at]["kind"], w.kind);
    EXPECT_DOUBLE_EQ(rows[w.at]["unit"].get<double>(), w.unit) << w.kind;
    EXPECT_EQ(rows[w.at]["source"], w.source) << w.kind;
  }
}

TEST(DataForSeoEstimate, TheSafeFigureSteps) {
  fs::path data = use_data("estimate-steps");
  fs::create_directories(data);
  struct Case {
    double brand;  // one call, the only priced row
    double rounded;
  };
  const Case cases[] = {{5.0, 5.0}, {4.6, 5.0}, {1.5000000000000002, 1.5}, {0.0, 0.5}, {5.2, 6.0}};
  for (const auto& k : cases) {
    write_atomic(dfs_costs_file(), dumps(Json{{"brand", {k.brand}}, {"business", {0}}}));
    EXPECT_DOUBLE_EQ(dfs_estimate(0)["rounded"].get<double>(), k.rounded) << k.brand;
  }
}

}  // namespace
}  // namespace zelto::dataforseo
