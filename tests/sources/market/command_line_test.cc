// The market module's command line and the engine host's "market" word, as
// the real engine host runs them: the estimate, a replayed run with the
// network switched off, a live run against a slow loopback stand-in under
// a cap, and the window's actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "../../bridge/engine_process.h"
#include "core/files.h"
#include "core/json.h"
#include "core/text.h"
#include "market_standin.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using market::testing::MarketStandIn;
using market::testing::Reply;

const std::string FIXTURES = std::string(ZELTO_TEST_DATA) + "/fixtures/mkt";

Words market_words(const Words& rest) {
  Words w{"-m", "zelto_market"};
  w.insert(w.end(), rest.begin(), rest.end());
  return w;
}

std::vector<std::string> tagged(const std::string& out) {
  std::vector<std::string> lines;
  for (const auto& l : splitlines(out))
    if (l.starts_with("@MARKET\t")) lines.push_back(l);
  return lines;
}

TEST(MarketCommand, EstimatePricesTheDefaults) {
  Engine engine;
  Answer a = engine.run(market_words({"estimate", "example.com"}));
  ASSERT_EQ(a.status, 0) << a.err;
  Json e = loads(a.out);
  EXPECT_EQ(e["total"], 0.74);
  EXPECT_EQ(e["rounded"], 1.0);
  EXPECT_EQ(e["said"],
            "up to about $1.00, rounded up to be safe; never more than your cap of $2.00");
  Json c = loads(engine
                     .run(market_words({"estimate", "x", "--comps", " a.com, ,,b.com ",
                                        "--discover", "0", "--searches", "10"}))
                     .out);
  EXPECT_EQ(c["rows"][0]["kind"], "ranked") << "no competitor lookup with --discover 0";
  EXPECT_EQ(c["rows"][0]["calls"], 3) << "two named competitors and the site";
  EXPECT_EQ(c["rows"][1]["calls"], 10);
  for (const Words& bad :
       {Words{"estimate"}, Words{"guess", "x"}, Words{"estimate", "x", "--discover", "many"},
        Words{"run", "x", "--max-cost", "lots"}}) {
    Answer u = engine.run(market_words(bad));
    EXPECT_EQ(u.status, 2) << bad[0];
    EXPECT_EQ(u.out, "") << bad[0];
  }
}

bool can_unshare() {
  return std::system("unshare -rn true >/dev/null 2>&1") == 0;
}

TEST(MarketCommand, ReplayedRunNeedsNoNetworkAndNoLogin) {
  Engine engine;
  engine.env()["ZELTO_NO_PAID"] = "1";
  engine.env()["ZELTO_SECRETS_FILE"] = "1";
  Words words =
      market_words({"run", "example.com", "--responses", FIXTURES, "--comps", "a.com,b.com"});
  if (can_unshare()) {  // no network at all: only loopback exists, and it is down
    engine.use_program("/usr/bin/unshare");
    words.insert(words.begin(), {"-rn", Engine::bridge_path()});
  }
  Answer a = engine.run(words);
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(tagged(a.out),
            (std::vector<std::string>{"@MARKET\tFinding the competitors",
                                      "@MARKET\tReading the searches of 4 domains",
                                      "@MARKET\tChecking 3 searches on Google, with their AI "
                                      "Overviews",
                                      "@MARKET\tReading backlinks", "@MARKET\tDone: $0.42 spent"}));
  Json s = loads(splitlines(a.out).back());
  EXPECT_EQ(s["competitors"], Json({"a.com", "b.com", "c.com"}));
  EXPECT_EQ(s["me"]["referring_domains"], 390);
  EXPECT_EQ(s["me"]["top10_tracked"], 2);
  EXPECT_EQ(s["aio"], 1);
  EXPECT_EQ(s["errors"], Json::array());
  fs::path dir = engine.data() / "market" / "example.com";
  Json snap = loads(file_text(dir / "latest.json"));
  EXPECT_EQ(snap["found"][0]["domain"], "c.com");
  EXPECT_EQ(snap["serp"][1]["positions"]["c.com"]["url"], "https://c.com")
      << "Google's redirect result is read from its breadcrumb";
  EXPECT_EQ(snap["gaps"][0]["keyword"], "shoe laces");
  EXPECT_EQ(snap["domains"]["b.com"]["referring_domains"], 60) << "no main domains: all of them";
  EXPECT_EQ(file_lines(dir / "history.jsonl").size(), 1u);
}

TEST(MarketCommand, ALiveRunStopsAtTheCapWhilePoolsAskAtOnce) {
  Engine engine;
  engine.env()["ZELTO_SECRETS_FILE"] = "1";
  fs::create_directories(engine.data());
  write_atomic(engine.data() / "secrets.json", R"({"zelto-dataforseo": "me@x.com:pa55"})");
  MarketStandIn dfs;
  dfs.delay = std::chrono::milliseconds(300);
  std::atomic<int> turn{0};
  auto priced = [&](const Json&) { return Reply{.cost = (turn++ % 2) ? 4.0 : 3.0}; };
  for (const char* p : {"dataforseo_labs/google/ranked_keywords/live",
                        "serp/google/organic/live/advanced", "backlinks/summary/live"})
    dfs.paths[p] = priced;
  engine.env()["ZELTO_ENDPOINT_DATAFORSEO"] = dfs.server.origin() + "/v3";
  Answer a = engine.run(
      market_words({"run", "example.com", "--comps", "a.com,b.com,c.com,d.com", "--discover", "0",
                    "--searches-file", FIXTURES + "/../searches.txt", "--max-cost", "10"}));
  ASSERT_EQ(a.status, 0) << a.err;
  Json s = loads(splitlines(a.out).back());
  EXPECT_LE(s["spent"].get<double>(), 10.0);
  ASSERT_FALSE(s["errors"].empty());
  for (const auto& e : s["errors"])
    EXPECT_TRUE(e.get<std::string>().ends_with("not asked, Zelto stopped at your cap ($10.00)"))
        << e;
  for (const auto& c : dfs.log())
    EXPECT_EQ(c.header("Authorization"), "Basic bWVAeC5jb206cGE1NQ==");
  EXPECT_EQ(a.err.find("pa55"), std::string::npos);
}

// The window's run names no searches: the host word hands the run the
// property's tracked searches (kept by "tracked put"), before the site's own
// searches by volume, and only 25 in all.
TEST(MarketCommand, TheHostWordTracksThePropertysChosenSearches) {
  Engine engine;
  engine.env()["ZELTO_SECRETS_FILE"] = "1";
  fs::create_directories(engine.data());
  write_atomic(engine.data() / "secrets.json", R"({"zelto-dataforseo": "me@x.com:pa55"})");
  MarketStandIn dfs;
  std::mutex mu;
  std::vector<std::string> asked;
  Json own = Json::array();
  for (int i = 0; i < 30; ++i)
    own.push_back({{"keyword_data",
                    {{"keyword", "own " + std::to_string(i)},
                     {"keyword_info", {{"search_volume", 1000 - i}}}}},
                   {"ranked_serp_element", {{"serp_item", {{"rank_group", 5}}}}}});
  dfs.paths["dataforseo_labs/google/ranked_keywords/live"] = [&](const Json&) {
    return Reply{.result = Json::array({{{"total_count", 30}, {"items", own}}})};
  };
  dfs.paths["serp/google/organic/live/advanced"] = [&](const Json& task) {
    std::lock_guard g(mu);
    asked.push_back(task.value("keyword", ""));
    return Reply{.result = Json::array({{{"items", Json::array()}}})};
  };
  dfs.paths["backlinks/summary/live"] = [](const Json&) { return Reply{}; };
  engine.env()["ZELTO_ENDPOINT_DATAFORSEO"] = dfs.server.origin() + "/v3";

  struct Case {
    std::string host, input;
    std::vector<std::string> first;  // the searches tracked before the site's own
    std::string folder;              // the site's market folder
  };
  const Case cases[] = {
      {"shop.test",
       R"({"comps": [], "discover": 0, "cap": 5})",
       {"trail shoes", "shoe care"},
       "shop.test"},
      {"https://www.shop.test/",
       R"({"discover": 0, "cap": 5})",
       {"trail shoes", "shoe care"},
       "shop.test"},
      {"shop.test",
       R"({"discover": 0, "cap": 5, "searches": ["gift cards", "shoe care"]})",
       {"gift cards", "shoe care", "trail shoes"},
       "shop.test"},
      {"127.0.0.1:8000", R"({"discover": 0, "cap": 5})", {"local search"}, "127.0.0.1"},
  };
  Answer put =
      engine.run({"tracked", "put", "shop.test"}, R"({"queries": ["Trail Shoes", "shoe care"]})");
  ASSERT_EQ(put.status, 0) << put.err;
  ASSERT_EQ(
      engine.run({"tracked", "put", "127.0.0.1:8000"}, R"({"queries": ["local search"]})").status,
      0);
  for (const Case& c : cases) {
    asked.clear();
    Answer run = engine.run({"market", "run", c.host}, c.input);
    ASSERT_EQ(run.status, 0) << c.host << ": " << run.err;
    Json s = loads(run.out);
    EXPECT_EQ(s["searches"], 25) << c.host;
    ASSERT_EQ(asked.size(), 25u) << c.host;
    std::sort(asked.begin(), asked.end());
    for (const std::string& q : c.first)
      EXPECT_TRUE(std::binary_search(asked.begin(), asked.end(), q)) << c.host << ": " << q;
    Json snap = loads(file_text(engine.data() / "market" / c.folder / "latest.json"));
    for (std::size_t i = 0; i < c.first.size(); ++i)
      EXPECT_EQ(snap["serp"][i]["keyword"], c.first[i]) << c.host << " in the order chosen";
    EXPECT_EQ(snap["serp"][c.first.size()]["keyword"], "own 0") << c.host;
  }
}

TEST(MarketCommand, TheEngineHostAnswersTheWindowsActions) {
  Engine engine;
  engine.env()["ZELTO_SECRETS_FILE"] = "1";
  Answer get = engine.run({"market", "get", "https://www.Shop.test/"});
  ASSERT_EQ(get.status, 0) << get.err;
  Json g = loads(get.out);
  EXPECT_EQ(g["host"], "shop.test");
  EXPECT_EQ(g["latest"], nullptr);
  EXPECT_EQ(g["connected"], false);
  Answer put = engine.run({"market", "settings", "shop.test"},
                          R"({"location_code": 2276, "language_code": "de"})");
  ASSERT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(loads(put.out)["name"], "Germany");
  EXPECT_EQ(loads(engine.run({"market", "get", "shop.test"}).out)["market"]["location_code"], 2276);
  Json est = loads(
      engine.run({"market", "estimate", "shop.test"}, R"({"comps": ["a.com"], "cap": 3})").out);
  EXPECT_EQ(est["rows"][1]["calls"], 7);
  EXPECT_TRUE(est["said"].get<std::string>().ends_with("$3.00"));
  Answer run = engine.run({"market", "run", "shop.test"}, R"({"comps": [], "discover": 0})");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("DataForSEO is not connected"), std::string::npos) << run.err;
  engine.env()["ZELTO_NO_PAID"] = "1";
  Answer off = engine.run({"market", "discover", "shop.test"}, R"({"discover": 15})");
  EXPECT_EQ(off.status, 1);
  EXPECT_NE(off.err.find("paid calls are off"), std::string::npos) << off.err;
  EXPECT_EQ(engine.run({"market", "settings", ".."}, R"({"location_code": 2826})").status, 1);
  EXPECT_FALSE(fs::exists(engine.data() / "settings.json"));
  // Never crawled here: nothing tells a move.
  Answer moved = engine.run({"market", "moved", "shop.test"}, R"({"hosts": ["a.com"]})");
  EXPECT_EQ(moved.status, 0) << moved.err;
  EXPECT_EQ(loads(moved.out)["moved"], Json::object());
}

}  // namespace
}  // namespace zelto::testing
