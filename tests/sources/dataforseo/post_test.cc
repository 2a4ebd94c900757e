// One paid call against the loopback stand-in: the cap before spending, the
// one-task request with its Basic credential, the request's and the task's
// statuses, the booked costs, and replayed answers.
#include <gtest/gtest.h>

#include "core/files.h"
#include "dfs_standin.h"
#include "scratch_folder.h"

namespace zelto::dataforseo {
namespace {

namespace fs = std::filesystem;
using testing::DfsStandIn;
using testing::PathScript;
using testing::quick_calls;

constexpr const char* SERP = "serp/google/organic/live/regular";
constexpr const char* BUSINESS = "business_data/google/my_business_info/live";
const Json TASK = {{"keyword", "site:example.com"}, {"location_code", 2840}};

// A data folder of the test's own, so no learned prices leak in.
struct DataFolder {
  fs::path dir;
  explicit DataFolder(const std::string& name) : dir(testkit::scratch_folder("dfs-data", name)) {
    setenv("ZELTO_DATA", dir.c_str(), 1);
  }
};

TEST(DataForSeoPost, SendsOneTaskWithTheCredentialAndBooksTheStatedCost) {
  DataFolder data("send");
  DfsStandIn dfs;
  dfs.paths[BUSINESS] = {.cost = 0.0054, .result = Json::array({{{"title", "Example Ltd"}}})};
  auto calls = quick_calls();
  PaidCalls run(calls, "me@x.com:pa55", 1.0);
  Json res = run.post("business-info", BUSINESS, TASK, "business");
  ASSERT_TRUE(res.is_array()) << dumps(run.errors);
  EXPECT_EQ(res[0]["title"], "Example Ltd");
  auto log = dfs.log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].target, std::string("/v3/") + BUSINESS);
  EXPECT_EQ(log[0].header("Authorization"), "Basic bWVAeC5jb206cGE1NQ==");
  EXPECT_EQ(loads(log[0].body), Json::array({TASK})) << "a JSON array of exactly one task";
  EXPECT_DOUBLE_EQ(run.spent, 0.0054);
  EXPECT_DOUBLE_EQ(run.dearest, 0.0054);
  ASSERT_EQ(run.costs.size(), 1u);
  EXPECT_EQ(run.costs[0].first, "business");
  EXPECT_EQ(run.costs[0].second, std::vector<double>{0.0054});
  EXPECT_TRUE(run.errors.empty());
}

TEST(DataForSeoPost, TheCapIsCheckedBeforeEverySpend) {
  DataFolder data("cap");
  struct Case {
    double cap;
    std::size_t sent;  // of three calls
    double spent;
    const char* refusal;  // "" when every call went out
  };
  const Case cases[] = {
      {1.0, 1, 0.6, "not asked: Zelto stopped at your cost limit ($1.00)"},
      {1.2, 2, 1.2, "not asked: Zelto stopped at your cost limit ($1.20)"},  // equal goes out
      {0.0, 0, 0.0, "not asked: Zelto stopped at your cost limit ($0.00)"},
      {5.0, 3, 1.8, ""},
  };
  for (const auto& k : cases) {
    DfsStandIn dfs;
    dfs.paths[SERP] = {.cost = 0.6};
    auto calls = quick_calls();
    PaidCalls run(calls, "a:b", k.cap);
    for (int i = 0; i < 3; ++i) run.post("call-" + std::to_string(i), SERP, TASK, "brand");
    EXPECT_EQ(dfs.log().size(), k.sent) << "cap " << k.cap;
    EXPECT_NEAR(run.spent, k.spent, 1e-9) << "cap " << k.cap;
    EXPECT_EQ(run.errors.value(SERP, ""), k.refusal) << "cap " << k.cap;
  }
}

TEST(DataForSeoPost, ALearnedPriceAboveTheCapSendsNothing) {
  DataFolder data("learned-cap");
  write_atomic(dfs_costs_file(), R"({"brand": [0.6, 0.7, 0.5]})");
  DfsStandIn dfs;
  dfs.paths[SERP] = {.cost = 0.6};
  auto calls = quick_calls();
  PaidCalls run(calls, "a:b", 0.5);
  EXPECT_TRUE(run.post("google-brand", SERP, TASK, "brand").is_null());
  EXPECT_FALSE(run.post("index", SERP, TASK, "index-google").is_null())
      << "the listed 0.01 of an index search is within the cap";
  EXPECT_EQ(dfs.log().size(), 1u) << "only the index search was sent";
}

TEST(DataForSeoPost, FailuresAreWordedUnderTheirPath) {
  DataFolder data("failures");
  struct Case {
    const char* what;
    PathScript script;
    std::string message;
    double booked;
  };
  const Case cases[] = {
      {"request refused",
       {.request_code = 40100,
        .request_message = "You are not authorized to access this resource."},
       "DataForSEO answered 40100 You are not authorized to access this resource.",
       0},
      {"task refused",
       {.cost = 0.002, .task_code = 40501, .task_message = "Invalid Field: 'keyword'."},
       "DataForSEO answered 40501 Invalid Field: 'keyword'.",
       0.002},
      {"error status",
       {.http_status = 500},
       "DataForSEO answered 500 (a failure on its side) to every try",
       0},
  };
  for (const auto& k : cases) {
    DfsStandIn dfs;
    dfs.paths[SERP] = k.script;
    auto calls = quick_calls();
    PaidCalls run(calls, "a:b", 1.0);
    EXPECT_TRUE(run.post("x", SERP, TASK).is_null()) << k.what;
    EXPECT_EQ(run.errors[SERP], k.message) << k.what;
    EXPECT_DOUBLE_EQ(run.spent, k.booked) << k.what;
    EXPECT_EQ(dumps(run.errors).find("YTpi"), std::string::npos) << "no credential in a message";
  }
}

TEST(DataForSeoPost, ReplayedAnswersAreReadLikeLiveOnesAndSendNothing) {
  DataFolder data("replay");
  DfsStandIn dfs;
  fs::path folder = testkit::scratch_folder("dfs-replay", "answers");
  // Recorded answers: one without tasks, one whose cost is absent.
  write_atomic(folder / "dfs-no-tasks.json", R"({"status_code": 20000, "cost": 0.01})");
  write_atomic(folder / "dfs-free.json",
               R"({"status_code": 20000, "tasks": [{"status_code": 20000, "result": [1]}]})");
  write_atomic(folder / "dfs-empty.json", "{}");
  auto calls = quick_calls(folder);
  PaidCalls run(calls, std::nullopt, 1.0);
  EXPECT_TRUE(run.post("no-tasks", BUSINESS, TASK).is_null());
  EXPECT_EQ(run.errors[BUSINESS], "DataForSEO answered None ");
  EXPECT_DOUBLE_EQ(run.spent, 0.01);
  EXPECT_EQ(run.post("free", SERP, TASK, "brand"), Json::array({1}));
  ASSERT_EQ(run.costs.size(), 1u);
  EXPECT_EQ(run.costs[0].second, std::vector<double>{0.0}) << "no cost books 0";
  EXPECT_TRUE(run.post("empty", SERP, TASK).is_null());
  EXPECT_EQ(run.errors[SERP], "DataForSEO did not answer");
  EXPECT_TRUE(dfs.log().empty());
}

}  // namespace
}  // namespace zelto::dataforseo
