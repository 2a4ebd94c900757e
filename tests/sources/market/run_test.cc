// Whole market runs and discoveries over recorded answers and the loopback
// stand-in: the domain list, the tracked searches, the snapshot and history
// files, the summary, the estimate's figures, the stores of discovery and
// the latest record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "core/clock.h"
#include "core/files.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"
#include "market_standin.h"
#include "sources/market/market.h"

namespace zelto::market {
namespace {

using testing::DataFolder;
using testing::envelope;
using testing::MarketStandIn;
using testing::Reply;

void record(const std::filesystem::path& dir, const std::string& name, const Json& result,
            double cost) {
  write_atomic(dir / ("mkt-" + name + ".json"),
               dumps(envelope({.cost = cost, .result = result}, nullptr)));
}

Json ranked_answer(const std::vector<std::tuple<std::string, int, int>>& rows) {
  Json items = Json::array();
  for (const auto& [k, vol, pos] : rows)
    items.push_back({{"keyword_data", {{"keyword", k}, {"keyword_info", {{"search_volume", vol}}}}},
                     {"ranked_serp_element", {{"serp_item", {{"rank_group", pos}}}}}});
  return Json::array({{{"total_count", rows.size()}, {"items", items}}});
}

TEST(MarketEstimate, FiguresOfTheWorkedExampleAndTheEdges) {
  Json e = estimate();
  EXPECT_EQ(dumps(e["rows"][0]),
            R"j({"kind": "competitors", "label": "Find the competitors (DataForSEO Labs)", )j"
            R"j("calls": 1, "unit": 0.0144, "cost": 0.0144})j");
  EXPECT_EQ(e["rows"][1]["label"], "Searches each domain ranks for, top 500 (DataForSEO Labs)");
  EXPECT_EQ(e["total"], 0.74);
  EXPECT_EQ(e["rounded"], 1.0);
  EXPECT_EQ(e["said"],
            "up to about $1.00, rounded up to be safe; never more than your cap of $2.00");
  EXPECT_EQ(e["read"], "November 5, 2026");
  struct Case {
    long long comps, discover, searches;
    std::size_t rows;
    double total, rounded;
  };
  const Case cases[] = {
      {0, 0, 0, 2, 0.1, 0.5},     // the site's own lookup and summary
      {0, 0, 150, 3, 1.0, 1.0},   // 0.096 + 0.9 = 0.996
      {0, 0, 234, 3, 1.5, 1.5},   // a whole number of steps, with float noise, stays
      {5, 0, 200, 3, 1.78, 2.0},  // 6 × 0.096 + 1.2
      {0, 0, 819, 3, 5.01, 6.0},  // 0.096 + 4.914: whole-dollar steps from $5
      {20, 2, 0, 3, 2.22, 2.5},   // 23 × 0.096 + 0.0144
  };
  for (const auto& k : cases) {
    Json x = estimate(k.comps, k.discover, k.searches, 2.0);
    EXPECT_EQ(x["rows"].size(), k.rows) << k.searches;
    EXPECT_EQ(x["total"], k.total) << k.searches;
    EXPECT_EQ(x["rounded"], k.rounded) << k.searches;
  }
  Json three = estimate(0, 0, 0, 3);
  EXPECT_EQ(three["cap"], 3) << "the cap is reported as given";
  EXPECT_TRUE(three["said"].get<std::string>().ends_with("cap of $3.00"));
}

struct ReplayRun {
  DataFolder data;
  std::filesystem::path rec;
  explicit ReplayRun(const std::string& name) : data(name), rec(data.dir / "mkt") {
    std::filesystem::create_directories(rec);
    setenv("ZELTO_NO_PAID", "1", 1);
  }
  ~ReplayRun() { unsetenv("ZELTO_NO_PAID"); }
};

TEST(MarketRunWhole, ReplayedRunWritesTheSnapshotAndOneHistoryLine) {
  ReplayRun r("whole");
  record(r.rec, "ranked-example-com", ranked_answer({{"shoes", 300, 4}, {"boots", 1000, 12}}), 0.1);
  record(r.rec, "ranked-a-com", ranked_answer({{"hats", 50, 3}, {"shoes", 300, 1}}), 0.1);
  // b.com's ranked read and every backlink summary are missing: "did not answer"
  Json boots = Json::array({{{"items",
                              {{{"type", "organic"}, {"domain", "a.com"}, {"rank_group", 1}},
                               {{"type", "organic"}, {"domain", "example.com"}, {"rank_group", 10}},
                               {{"type", "ai_overview"},
                                {"references", {{{"domain", "example.com"}, {"url", "u"}}}}}}}}});
  record(r.rec, "serp-boots", boots, 0.006);
  std::vector<std::string> lines;
  RunArgs a{.comps = {" https://www.A.com/ ", "example.com", "b.com"},
            .discover = 0,
            .searches = {},
            .cap = 2.0,
            .recorded = r.rec,
            .progress = [&](const std::string& s) { lines.push_back(s); }};
  Json s = run("Example.com", a);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"@MARKET\tReading the searches of 3 domains",
                                      "@MARKET\tChecking 2 searches on Google, with their "
                                      "AI Overviews",
                                      "@MARKET\tReading backlinks", "@MARKET\tDone: $0.21 spent"}));
  auto dir = std::filesystem::path(folder("example.com"));
  Json snap = loads(read_file(dir / "latest.json"));
  EXPECT_EQ(snap["listed"], Json({"a.com", "b.com"}));
  EXPECT_EQ(snap["serp"].size(), 1u) << "shoes had no recorded answer";
  EXPECT_EQ(snap["domains"]["example.com"], (Json{{"keywords", 2},
                                                  {"top3", 0},
                                                  {"top10", 0},
                                                  {"etv", 0.0},
                                                  {"backlinks", nullptr},
                                                  {"referring_domains", nullptr},
                                                  {"rank", nullptr},
                                                  {"aio_cited", 1},
                                                  {"top10_tracked", 1}}));
  EXPECT_EQ(snap["domains"]["b.com"]["keywords"], nullptr);
  EXPECT_EQ(snap["gaps"], (Json{{{"keyword", "hats"},
                                 {"volume", 50},
                                 {"kd", nullptr},
                                 {"competitors", {{"a.com", 3}}}}}));
  EXPECT_EQ(snap["spent"], 0.206);
  EXPECT_EQ(snap["errors"].size(), 5u);  // ranked b.com, serp shoes, three backlinks
  std::string history = read_file(dir / "history.jsonl");
  ASSERT_EQ(splitlines(history).size(), 1u);
  Json h = loads(splitlines(history)[0]);
  EXPECT_EQ(h["market"], 2840);
  EXPECT_EQ(h["serp"], (Json{{"boots", {{"p", 10}, {"aio", true}, {"cited", true}}}}));
  EXPECT_EQ(s["competitors"], Json({"a.com", "b.com"}));
  EXPECT_EQ(s["searches"], 1);
  EXPECT_EQ(s["aio"], 1);
  EXPECT_EQ(s["gaps"], 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "latest.json.tmp"));
  run("example.com", a);
  EXPECT_EQ(splitlines(read_file(dir / "history.jsonl")).size(), 2u);
  Json l = latest("www.example.com");
  EXPECT_EQ(l["history"].size(), 2u);
  EXPECT_EQ(l["latest"]["host"], "example.com");
  EXPECT_EQ(l["markets"].size(), 15u);
  EXPECT_EQ(l["connected"], false);
}

TEST(MarketRunWhole, TrackedSearchesComeFromTheCallerThenTheSitesRowsByVolume) {
  ReplayRun r("tracked");
  record(r.rec, "ranked-example-com",
         ranked_answer({{"c", 300, 4}, {"a", 0, 1}, {"b", 1000, 2}, {"d", 300, 5}}), 0.1);
  std::vector<std::string> lines;
  RunArgs a{.discover = 0,
            .searches = {" x ", "x", "", "  "},
            .recorded = r.rec,
            .progress = [&](const std::string& s) { lines.push_back(s); }};
  run("example.com", a);
  EXPECT_EQ(lines[1], "@MARKET\tChecking 5 searches on Google, with their AI Overviews");
  Json h = latest("example.com");
  std::vector<std::string> asked;
  for (const auto& e : h["latest"]["errors"])
    if (e.get<std::string>().starts_with("serp-"))
      asked.push_back(e.get<std::string>().substr(0, 6));
  std::sort(asked.begin(), asked.end());  // the pool's calls end in any order
  EXPECT_EQ(asked, (std::vector<std::string>{"serp-a", "serp-b", "serp-c", "serp-d", "serp-x"}));
}

// More searches from the caller than a run tracks: the first 25 are asked
// and paid for, the rest never are, and the site's own searches add none.
TEST(MarketRunWhole, MoreThanTwentyFiveGivenSearchesAreCutBeforeAnyIsPaid) {
  ReplayRun r("cut");
  record(r.rec, "ranked-example-com", ranked_answer({{"own", 9000, 1}}), 0);
  Json organic = Json::array({{{"items", Json::array()}}});
  std::vector<std::string> given;
  for (int i = 1; i <= 30; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "q%02d", i);
    given.push_back(name);
    record(r.rec, std::string("serp-") + name, organic, 0.01);
  }
  std::vector<std::string> lines;
  RunArgs a{
      .discover = 0, .searches = given, .recorded = r.rec, .progress = [&](const std::string& s) {
        lines.push_back(s);
      }};
  run("example.com", a);
  EXPECT_EQ(lines[1], "@MARKET\tChecking 25 searches on Google, with their AI Overviews");
  Json snap = latest("example.com")["latest"];
  std::vector<std::string> asked;
  for (const auto& s : snap["serp"]) asked.push_back(s["keyword"].get<std::string>());
  std::sort(asked.begin(), asked.end());  // the pool's calls end in any order
  EXPECT_EQ(asked, std::vector<std::string>(given.begin(), given.begin() + 25));
  EXPECT_EQ(snap["spent"], 0.25);
}

TEST(MarketLatest, KeepsTheLast36HistoryLinesThatParse) {
  DataFolder data("latest");
  auto dir = std::filesystem::path(folder("example.com"));
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "{\"at\": " + std::to_string(i) + "}\n\n";
  text += "{\"at\": 41, \"cut";
  write_atomic(dir / "history.jsonl", text);
  write_atomic(dir / "latest.json", "{broken");
  Json l = latest("example.com");
  ASSERT_EQ(l["history"].size(), 36u);
  EXPECT_EQ(l["history"][0]["at"], 5);
  EXPECT_TRUE(l["latest"].is_null());
  secrets::secret_set(DATAFORSEO_ITEM, "a:b", "l");
  EXPECT_EQ(latest("example.com")["connected"], true);
}

TEST(MarketDiscover, StoredAnswersNeedNoLoginAndFreshAsksAgain) {
  DataFolder data("discover");
  setenv("ZELTO_NO_PAID", "1", 1);
  Json mk = settings("site.com");
  Json own = Json::array({{{"domain", "rival.com"}, {"shared", 40}, {"etv", 9}},
                          {{"domain", "seed.com"}, {"shared", 30}},
                          {{"domain", "half.com"}, {"shared", 20}}});
  suggested("site.com", own, 30, mk);
  suggested("seed.com",
            Json::array({{{"domain", "rival.com"}, {"shared", 0}, {"etv", 1}},
                         {{"domain", "other.com"}, {"shared", 0}}}),
            30, mk);
  write_json(std::filesystem::path(folder("site.com")) / "serp-suggest.json",
             Json{{"at", now()},
                  {"market", mk},
                  {"by", {{"shoes", {"rival.com", "news.com"}}, {"boots", {"news.com"}}}}});
  DiscoverArgs a{.seeds = {"https://www.Seed.com", "site.com", ""},
                 .searches = {"shoes", " shoes ", "boots"}};
  Json d = discover("site.com", a);
  EXPECT_EQ(d["cached"], true);
  EXPECT_EQ(d["spent"], 0.0);
  EXPECT_EQ(d["errors"], Json::array());
  std::vector<std::string> order;
  for (const auto& e : d["found"]) order.push_back(e["domain"]);
  EXPECT_EQ(order, (std::vector<std::string>{"rival.com", "news.com", "half.com", "other.com"}));
  EXPECT_EQ(d["found"][0]["score"], 2.0);  // 40/40 + 0.5 (a seed of 0s) + 1/2
  EXPECT_EQ(d["found"][0]["etv"], 9) << "the site's own list wins";
  EXPECT_EQ(d["sources"]["own"], 2) << "the seed is excluded from the own count";
  EXPECT_EQ(d["sources"]["searches"], Json({"shoes", "boots"}));
  a.fresh = true;
  EXPECT_THROW(discover("site.com", a), Stop) << "a fresh discovery needs paid calls";
  unsetenv("ZELTO_NO_PAID");
  DiscoverArgs none{.n = -1};
  setenv("ZELTO_NO_PAID", "1", 1);
  EXPECT_EQ(discover("site.com", none)["found"], Json::array());
  unsetenv("ZELTO_NO_PAID");
}

TEST(MarketSuggested, FreshForThirtyDaysInTheSameLocation) {
  DataFolder data("suggested");
  Json us = settings("a.com");
  Json uk = {{"location_code", 2826}, {"language_code", "en"}, {"name", "United Kingdom"}};
  EXPECT_TRUE(suggested("a.com").is_null());
  suggested("a.com", Json::array(), 30, us);
  EXPECT_EQ(suggested("a.com", std::nullopt, 30, us)["found"], Json::array());
  EXPECT_TRUE(suggested("a.com", std::nullopt, 30, uk).is_null());
  Json de_lang = us;
  de_lang["language_code"] = "de";
  EXPECT_FALSE(suggested("a.com", std::nullopt, 30, de_lang).is_null());
  auto file = std::filesystem::path(folder("a.com")) / "suggested.json";
  Json old = loads(read_file(file));
  old["at"] = now() - 31 * 86400.0;
  write_atomic(file, dumps(old));
  EXPECT_TRUE(suggested("a.com", std::nullopt, 30, us).is_null());
  old["at"] = now() - 29 * 86400.0;
  write_atomic(file, dumps(old));
  EXPECT_FALSE(suggested("a.com", std::nullopt, 30, us).is_null());
}

}  // namespace
}  // namespace zelto::market
