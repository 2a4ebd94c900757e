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
    long long prompts;
    double cap;
    long long searches;
    long long calls;
    std::size_t rows;
    double total, rounded;
    const char* said;
  };
  const Case cases[] = {
      {0, 1.0, 0, 0, 0, 0.0, 0.0,
       "nothing to pay for: with no AI prompts and no tracked searches, DataForSEO is not asked "
       "anything"},
      {10, 1.0, 0, 20, 2, 0.45, 0.5,
       "up to about $0.50, rounded up to be safe; never more than your cap of $1.00"},
      {20, 1.0, 20, 100, 3, 1.08, 1.5, nullptr},
      {120, 10, 0, 240, 2, 5.4, 6.0,
       "up to about $6.00, rounded up to be safe; never more than your cap of $10.00"},
      {0, 1.0, 2, 6, 1, 0.02, 0.5, nullptr},  // tracked searches alone: no AI answer rows
  };
  for (const auto& k : cases) {
    Json e = dfs_estimate(k.prompts, k.cap, k.searches);
    EXPECT_EQ(e["calls"], k.calls) << k.prompts;
    EXPECT_EQ(e["rows"].size(), k.rows) << k.prompts;
    EXPECT_DOUBLE_EQ(e["total"].get<double>(), k.total) << k.prompts;
    EXPECT_DOUBLE_EQ(e["rounded"].get<double>(), k.rounded) << k.prompts;
    EXPECT_TRUE(e["unknown"].empty());
    if (k.said) {
      EXPECT_EQ(e["said"], k.said);
    }
  }
  Json e = dfs_estimate(1);
  std::vector<std::string> keys;
  for (auto& [key, v] : e.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"calls", "rows", "total", "rounded", "unknown", "cap",
                                            "said"}));
  EXPECT_EQ(e["rows"][1]["source"],
            "DataForSEO's price list, read November 5, 2026: $0.0006 plus the model's cost, a "
            "rough figure of ours");
}

TEST(DataForSeoEstimate, LearnedPricesAreTheMiddleOfTheirCosts) {
  fs::path data = use_data("estimate-learned");
  fs::create_directories(data);
  write_atomic(dfs_costs_file(), R"({"ai-chatgpt": [0.003, 0.002], "ai-perplexity": [], )"
                                 R"("ai-overview": [0.002, 0.0021, 0.0025, 0.003], )"
                                 R"("brand": [0.5]})");
  Json rows = dfs_estimate(1, 1.0, 1)["rows"];
  struct Want {
    std::size_t at;
    const char* kind;
    double unit;
    const char* source;
  };
  const Want want[] = {
      {0, "ai-chatgpt", 0.003, "your last 2 calls"},
      {1, "ai-perplexity", 0.015,
       "DataForSEO's price list, read November 5, 2026: $0.0006 plus the model's cost, a rough "
       "figure of ours"},
      {2, "ai-overview", 0.0025, "your last 4 calls"},
  };
  ASSERT_EQ(rows.size(), 3u) << "a kind a run never buys has no row, learned or not";
  for (const auto& w : want) {
    EXPECT_EQ(rows[w.at]["kind"], w.kind);
    EXPECT_DOUBLE_EQ(rows[w.at]["unit"].get<double>(), w.unit) << w.kind;
    EXPECT_EQ(rows[w.at]["source"], w.source) << w.kind;
  }
  write_atomic(dfs_costs_file(), R"({"ai-chatgpt": [0.004], "ai-perplexity": [0]})");
  EXPECT_EQ(dfs_estimate(1)["rows"][1]["source"], "your last 1 call");
}

TEST(DataForSeoEstimate, TheSafeFigureSteps) {
  fs::path data = use_data("estimate-steps");
  fs::create_directories(data);
  struct Case {
    double chatgpt;  // one call, the only priced row
    double rounded;
  };
  const Case cases[] = {{5.0, 5.0}, {4.6, 5.0}, {1.5000000000000002, 1.5}, {0.0, 0.5}, {5.2, 6.0}};
  for (const auto& k : cases) {
    write_atomic(dfs_costs_file(),
                 dumps(Json{{"ai-chatgpt", {k.chatgpt}}, {"ai-perplexity", {0}}}));
    EXPECT_DOUBLE_EQ(dfs_estimate(1)["rounded"].get<double>(), k.rounded) << k.chatgpt;
  }
}

}  // namespace
}  // namespace zelto::dataforseo
