// The paid call client against the loopback stand-in: the cap test before
// every send (also when the pools ask at once), the one-task request with
// its Basic credential, DataForSEO's request and task statuses, the stated
// costs, and recorded answers.
#include <gtest/gtest.h>

#include <thread>

#include "core/files.h"
#include "folders/secrets/secrets.h"
#include "market_standin.h"
#include "sources/market/market.h"

namespace zelto::market {
namespace {

using testing::DataFolder;
using testing::MarketStandIn;
using testing::Reply;

constexpr const char* PATH = "backlinks/summary/live";
const Json TASK = {{"target", "example.com"}};

void login(const std::string& value = "me@x.com:pa55") {
  secrets::secret_set(DATAFORSEO_ITEM, value, "Zelto DataForSEO login");
}

TEST(MarketRun, SendsOneTaskWithTheCredentialAndTalliesTheStatedCost) {
  DataFolder data("send");
  login();
  MarketStandIn dfs;
  dfs.paths[PATH] = [](const Json&) { return Reply{.cost = 0.02, .result = {{{"rank", 7}}}}; };
  market::Run r(2.0);
  Json res = r.post("backlinks-example-com", PATH, TASK);
  ASSERT_TRUE(res.is_array());
  EXPECT_EQ(res[0]["rank"], 7);
  auto log = dfs.log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].target, std::string("/v3/") + PATH);
  EXPECT_EQ(log[0].header("Authorization"), "Basic bWVAeC5jb206cGE1NQ==");
  EXPECT_EQ(loads(log[0].body), Json::array({TASK}));
  EXPECT_DOUBLE_EQ(r.spent, 0.02);
  EXPECT_DOUBLE_EQ(r.dearest, 0.02);
  EXPECT_TRUE(r.errors.empty());
}

TEST(MarketRun, RefusesOnceSpendingPlusTheDearestCallPassesTheCap) {
  DataFolder data("cap");
  login();
  struct Case {
    double cap;
    std::vector<double> costs;  // of the calls the stand-in answers, in turn
    std::size_t sent;           // of four calls
    const char* refusal;        // the first refusal line, "" when none
  };
  const Case cases[] = {
      {10, {3, 4, 4, 4}, 2, "c2: not asked, Zelto stopped at your cap ($10.00)"},  // 7 + 4 > 10
      {8, {2, 2, 2, 2}, 4, ""},  // spent 6, dearest 2: 6 + 2 is not above 8
      // The first call is priced from the table ($0.024) before it is sent.
      {0, {0.5, 1, 1, 1}, 0, "c0: not asked, Zelto stopped at your cap ($0.00)"},
      {0.03, {0, 0, 0, 0}, 4, ""},  // free calls, once the first has said so
      {-1, {1, 1, 1, 1}, 0, "c0: not asked, Zelto stopped at your cap ($-1.00)"},
  };
  for (const auto& k : cases) {
    MarketStandIn dfs;
    std::size_t turn = 0;
    dfs.paths[PATH] = [&](const Json&) { return Reply{.cost = k.costs[turn++]}; };
    market::Run r(k.cap);
    for (int i = 0; i < 4; ++i) r.post("c" + std::to_string(i), PATH, TASK);
    EXPECT_EQ(dfs.log().size(), k.sent) << "cap " << k.cap;
    EXPECT_EQ(r.errors.empty() ? "" : r.errors[0], k.refusal) << "cap " << k.cap;
  }
}

// Before any answer has said what a call costs, a paid call is priced from
// the built-in table: a cap below one call sends nothing and spends nothing.
TEST(MarketRun, TheFirstCallIsPricedBeforeItIsSent) {
  DataFolder data("first-price");
  login();
  struct Case {
    double cap;
    std::string_view path;
    std::size_t sent;  // of two calls
  };
  const Case cases[] = {
      {0, market::RANKED_PATH, 0},        // $0.072 a call
      {0.07, market::RANKED_PATH, 0},     // just under one call
      {0.08, market::RANKED_PATH, 1},     // one call, then its cost is known
      {0, market::BACKLINKS_PATH, 0},     // $0.024 a call
      {0.05, market::BACKLINKS_PATH, 2},  // 0.024 + 0.024 fits
      {0.01, market::SERP_PATH, 1},       // $0.006 a call: one fits, two do not
  };
  for (const auto& k : cases) {
    MarketStandIn dfs;
    dfs.paths[std::string(k.path)] = [&](const Json&) {
      return Reply{.cost = market::list_price(k.path)};
    };
    market::Run r(k.cap);
    for (int i = 0; i < 2; ++i) r.post("c" + std::to_string(i), k.path, TASK);
    EXPECT_EQ(dfs.log().size(), k.sent) << k.path << " cap " << k.cap;
    EXPECT_LE(r.spent, k.cap) << k.path << " cap " << k.cap;
  }
}

// Calls from several threads at once spend no more than the same calls one
// after another would: a call in flight holds the dearest cost so far.
TEST(MarketRun, ConcurrentCallsNeverSpendPastTheCap) {
  DataFolder data("concurrent");
  login();
  MarketStandIn dfs;
  dfs.delay = std::chrono::milliseconds(150);
  dfs.paths[PATH] = [](const Json&) { return Reply{.cost = 3}; };
  market::Run r(10);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&r, i] { r.post("c" + std::to_string(i), PATH, TASK); });
  for (auto& t : threads) t.join();
  EXPECT_LE(r.spent, 10.0);
  EXPECT_EQ(dfs.log().size(), 3u) << "3 + 3 + 3 fits, a fourth would not";
  EXPECT_EQ(r.errors.size(), 5u);
  for (const auto& e : r.errors)
    EXPECT_TRUE(e.ends_with(": not asked, Zelto stopped at your cap ($10.00)")) << e;
}

TEST(MarketRun, WordsEveryFailureInOneLine) {
  DataFolder data("failures");
  login();
  struct Case {
    Reply reply;
    const char* line;
    double spent;
  };
  const Case cases[] = {
      {{.cost = 0.05, .task_code = 40501, .task_message = "Invalid Field: 'target'."},
       "n: DataForSEO answered 40501 Invalid Field: 'target'.",
       0.05},
      {{.request_code = 40100, .request_message = "You are not authorized."},
       "n: DataForSEO answered You are not authorized.",
       0},
  };
  for (const auto& k : cases) {
    MarketStandIn dfs;
    dfs.paths[PATH] = [&](const Json&) { return k.reply; };
    market::Run r(5);
    EXPECT_TRUE(r.post("n", PATH, TASK).is_null());
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], k.line);
    EXPECT_DOUBLE_EQ(r.spent, k.spent);
  }
  MarketStandIn long_message;
  long_message.paths[PATH] = [](const Json&) {
    return Reply{.request_code = 50000, .request_message = std::string(300, 'x')};
  };
  market::Run r(5);
  r.post("n", PATH, TASK);
  EXPECT_EQ(r.errors.at(0).size(), 200u) << "the whole line is cut to 200 characters";
}

TEST(MarketRun, ReplaysRecordedAnswersWithoutALoginOrTheNetwork) {
  DataFolder data("replay");
  setenv("ZELTO_NO_PAID", "1", 1);
  auto rec = data.dir / "recorded";
  std::filesystem::create_directories(rec);
  write_atomic(rec / "mkt-ok.json",
               dumps(testing::envelope({.cost = 0.5, .result = {{{"a", 1}}}}, TASK)));
  write_atomic(rec / "mkt-broken.json", "{not json");
  write_atomic(rec / "mkt-notasks.json", R"({"status_code": 20000, "cost": 0.1})");
  market::Run r(2, rec);
  EXPECT_TRUE(r.hdr.empty()) << "no credential is sent in replay";
  EXPECT_EQ(r.post("ok", PATH, TASK), Json::array({{{"a", 1}}}));
  EXPECT_TRUE(r.post("missing", PATH, TASK).is_null());
  EXPECT_TRUE(r.post("broken", PATH, TASK).is_null());
  EXPECT_TRUE(r.post("notasks", PATH, TASK).is_null());
  EXPECT_EQ(r.errors, (std::vector<std::string>{"missing: DataForSEO did not answer",
                                                "broken: the call failed (ParseError)",
                                                "notasks: DataForSEO answered None "}));
  EXPECT_DOUBLE_EQ(r.spent, 0.6);
  unsetenv("ZELTO_NO_PAID");
}

TEST(MarketRun, LiveConstructionStopsWithoutALoginOrWithPaidCallsOff) {
  DataFolder data("stops");
  setenv("ZELTO_NO_PAID", "1", 1);
  login();
  try {
    market::Run r(2);
    ADD_FAILURE() << "paid calls are off";
  } catch (const Stop& e) {
    EXPECT_EQ(std::string(e.what()), NO_PAID);
  }
  unsetenv("ZELTO_NO_PAID");
  secrets::secret_set(DATAFORSEO_ITEM, "   ", "Zelto DataForSEO login");
  try {
    market::Run r(2);
    ADD_FAILURE() << "a login of blanks is no login";
  } catch (const Stop& e) {
    EXPECT_EQ(std::string(e.what()), NOT_CONNECTED);
  }
}

}  // namespace
}  // namespace zelto::market
