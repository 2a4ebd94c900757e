// The Bing source over real crawl databases: statistics from the stand-in
// or a replay folder, AI Performance exports, and the status line.
#include <gtest/gtest.h>

#include "bing_standin.h"
#include "core/files.h"
#include "folders/secrets/secrets.h"
#include "google_standin_process.h"
#include "scratch_folder.h"
#include "sources/bing/bing.h"
#include "sources/client/source_store.h"

namespace zelto::bing {
namespace {

namespace fs = std::filesystem;
using testing::BingStandIn;

const char* kPages = R"({"d": [{"Query": "https://example.com/a", "Clicks": 5, "Impressions": 9},
  {"Query": "https://example.com/a", "Impressions": 2},
  {"Query": "https://example.com/a", "Clicks": null, "Impressions": 1}]})";
const char* kQueries = R"({"d": [{"Query": "red shoes", "Clicks": 1, "Impressions": 4}]})";

class BingSource : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::scratch_folder("bing-source",
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    testkit::loopback_only_endpoints();
    setenv("ZELTO_DATA", (dir_ / "data").c_str(), 1);
    db_ = std::make_unique<sql::Db>(dir_ / "crawl.sqlite");
    db_->script("CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);");
    db_->execute("INSERT INTO settings VALUES('start', 'https://example.com/shop/?x=1')");
    db_->commit();
    db_->script(sources::SCHEMA);
  }
  Options options(std::vector<std::string> args) {
    OptionParser p("t");
    p.option("--site", "");
    p.option("--ai-export", "", {.repeat = true});
    return p.parse(args);
  }
  void run(const std::vector<std::string>& args, std::optional<fs::path> replay = std::nullopt) {
    sources::Calls calls({.recorded = replay, .pause = [](double) {}});
    bing(*db_, dir_.string(), options(args), calls);
  }
  std::string status() {
    return db_->scalar("SELECT value FROM settings WHERE key='source_bing'").as_text();
  }
  std::vector<std::string> rows(const std::string& kind) {
    std::vector<std::string> out;
    for (const auto& r : db_->query(
             "SELECT key, data FROM source_rows WHERE source='bing' AND kind=? ORDER BY rowid",
             {kind})) {
      out.push_back(r[0].as_text() + " " + r[1].as_text());
    }
    return out;
  }
  fs::path file(const std::string& name, const std::string& text) {
    write_atomic(dir_ / name, text);
    return dir_ / name;
  }
  fs::path dir_;
  std::unique_ptr<sql::Db> db_;
};

TEST_F(BingSource, WithoutKeyOrExportOnlySaysNotConnected) {
  sources::put(*db_, "bing", "page", "kept", Json::object());
  run({});
  EXPECT_EQ(status(),
            "not connected: needs a Bing Webmaster Tools API key (Settings, Connections)");
  EXPECT_EQ(rows("page").size(), 1u) << "stored rows stay";
}

TEST_F(BingSource, StoresEveryElementAndNamesTheSite) {
  BingStandIn bing;
  bing.sites["K1"] = Json::parse(R"({"d": [{"Url": "https://example.com/"}]})");
  bing.stats["GetPageStats"] = Json::parse(kPages);
  bing.stats["GetQueryStats"] = Json::parse(kQueries);
  bing_keys_write({Json{{"name", "main"}, {"key", "K1"}}});
  run({});
  EXPECT_EQ(rows("page"), (std::vector<std::string>{
                              R"(https://example.com/a {"clicks": 5, "impressions": 9})",
                              R"(https://example.com/a {"clicks": 0, "impressions": 2})",
                              R"(https://example.com/a {"clicks": null, "impressions": 1})"}));
  EXPECT_EQ(rows("query"),
            (std::vector<std::string>{R"(red shoes {"clicks": 1, "impressions": 4})"}));
  EXPECT_EQ(status(),
            "https://example.com/: 3 pages with Bing traffic, no AI Performance export (CSV) "
            "added");
  std::string asked;
  for (const auto& c : bing.server.calls()) {
    if (BingStandIn::method(c.target) == "GetPageStats") asked = c.target;
  }
  EXPECT_EQ(asked,
            "/webmaster/api.svc/json/GetPageStats?siteUrl=https%3A%2F%2Fexample.com%2F&apikey=K1")
      << "the scheme and authority only, encoded whole";
}

TEST_F(BingSource, SiteOptionIsAskedForWhileTheKeyFollowsTheStart) {
  BingStandIn bing;
  bing.sites["K1"] = Json::parse(R"({"d": []})");
  bing.sites["K2"] = Json::parse(R"({"d": [{"Url": "https://example.com/"}]})");
  bing.stats["GetPageStats"] = Json::parse(R"({"d": []})");
  bing.stats["GetQueryStats"] = Json::parse(R"({"d": []})");
  bing_keys_write({Json{{"name", "1"}, {"key", "K1"}}, Json{{"name", "2"}, {"key", "K2"}}});
  run({"--site", "sc-domain:other.com"});
  EXPECT_EQ(BingStandIn::param(bing.server.calls().back().target, "apikey"), "K2");
  EXPECT_EQ(BingStandIn::param(bing.server.calls().back().target, "siteUrl"),
            "sc-domain%3Aother.com");
  EXPECT_TRUE(status().starts_with("sc-domain:other.com: 0 pages"));
}

TEST_F(BingSource, AFailedCallKeepsTheEarlierStatisticsRows) {
  BingStandIn bing;
  bing.sites["K1"] = Json::parse(R"({"d": []})");
  bing_keys_write({Json{{"name", "1"}, {"key", "K1"}}});
  sources::put(*db_, "bing", "page", "old", Json::object());
  run({});
  EXPECT_EQ(rows("page").size(), 1u) << "a refused call is no answer of 0 pages";
  EXPECT_EQ(status(),
            "https://example.com/: 1 pages with Bing traffic, no AI Performance export (CSV) "
            "added; the last read failed (page statistics: answered 400; query statistics: "
            "answered 400), so the earlier rows of what failed are kept; check the key in "
            "Settings, Connections, then run the checks again");
  EXPECT_EQ(status().find("K1"), std::string::npos);
}

TEST_F(BingSource, AFirstReadThatFailsSaysSoInsteadOfZeroPages) {
  BingStandIn bing;
  bing.sites["K1"] = Json::parse(R"({"d": []})");
  bing.fail = testkit::ModelReply::json(R"({"Message": "busy"})", 503);
  bing_keys_write({Json{{"name", "1"}, {"key", "K1"}}});
  run({});
  EXPECT_EQ(status(),
            "the read failed: Bing Webmaster Tools answered 503 (a failure on its side) to every "
            "try for https://example.com/; the next crawl asks again");
}

// Rows of Bing held from an earlier read (here an AI Performance export's)
// keep the source connected when the page statistics fail with no page
// row held.
TEST_F(BingSource, AFailedPageReadBesideOtherBingRowsIsNotNotConnected) {
  BingStandIn bing;
  bing.sites["K1"] = Json::parse(R"({"d": []})");
  bing.fail = testkit::ModelReply::json(R"({"Message": "busy"})", 503);
  bing_keys_write({Json{{"name", "1"}, {"key", "K1"}}});
  sources::put(*db_, "bing", "ai_query", "tea", Json{{"citations", 3}});
  run({});
  EXPECT_TRUE(status().starts_with("https://example.com/: ")) << status();
  EXPECT_NE(status().find("; the last read failed (page statistics: answered 503"),
            std::string::npos)
      << status();
}

TEST_F(BingSource, EveryFailureAfterASuccessfulReadKeepsTheEarlierRows) {
  auto cut = testkit::ModelReply::json(kPages);
  cut.body.resize(cut.body.size() / 2);
  cut.declared = 4096;
  struct Case {
    const char* name;
    testkit::ModelReply reply;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"401", testkit::ModelReply::json(R"({"Message": "no"})", 401),
       "answered 401 (the sign-in or key was refused)"},
      {"429", testkit::ModelReply::json(R"({"Message": "slow down"})", 429),
       "answered 429 (too many requests) to every try"},
      {"500", testkit::ModelReply::json(R"({"Message": "oops"})", 500),
       "answered 500 (a failure on its side) to every try"},
      {"garbage", testkit::ModelReply::json("<html>Service Unavailable"),
       "answered with something that is not JSON (garbage)"},
      {"cut", cut, "broke its answer off before the end"},
      {"bomb", testkit::ModelReply::bomb(80 << 20), "sent an answer too large to read"},
      {"wrong shape", testkit::ModelReply::json(R"({"Message": "fine", "rows": []})"),
       "answered in a shape it does not document"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BingStandIn bing;
    bing.sites["K1"] = Json::parse(R"({"d": [{"Url": "https://example.com/"}]})");
    bing.stats["GetPageStats"] = Json::parse(kPages);
    bing.stats["GetQueryStats"] = Json::parse(kQueries);
    bing_keys_write({Json{{"name", "main"}, {"key", "K1"}}});
    run({});
    db_->commit();
    ASSERT_EQ(rows("page").size(), 3u);
    auto pages = rows("page");
    auto queries = rows("query");
    bing.fail = c.reply;
    run({});
    db_->commit();
    EXPECT_EQ(rows("page"), pages) << "counted before and after";
    EXPECT_EQ(rows("query"), queries);
    EXPECT_NE(status().find(std::string("page statistics: ") + c.said), std::string::npos)
        << status();
    EXPECT_TRUE(status().starts_with("https://example.com/: 3 pages with Bing traffic"))
        << status();
  }
}

TEST_F(BingSource, ExportsWithoutAKeyKeepTheStatistics) {
  sources::put(*db_, "bing", "page", "a", Json::object());
  sources::put(*db_, "bing", "page", "b", Json::object());
  sources::put(*db_, "bing", "ai_page", "old", Json::object());
  auto cited = file("cited.csv",
                    "\xef\xbb\xbfPage,Citations,\nhttps://example.com/a, 4 ,x\n\n"
                    ",2\n");
  run({"--ai-export", cited.string()});
  EXPECT_EQ(rows("ai_page"),
            (std::vector<std::string>{
                R"(https://example.com/a {"page": "https://example.com/a", "citations": "4"})",
                R"( {"page": "", "citations": "2"})"}));
  EXPECT_EQ(rows("page").size(), 2u);
  EXPECT_EQ(status(),
            "https://example.com/: 2 pages with Bing traffic, AI Performance exports: cited "
            "pages (2 rows)");
}

TEST_F(BingSource, ReplayLoadsTheFolderExportsInOrder) {
  fs::path replay = dir_ / "replay";
  fs::create_directories(replay);
  write_atomic(replay / "bing-GetPageStats.json", kPages);
  write_atomic(replay / "bing-ai-2.csv", "Topic,Date\nshoes,2026-01-02\n");
  write_atomic(replay / "bing-ai-1.csv", "Topic,Date\nhats,2026-01-01\n");
  write_atomic(replay / "bing-ai-3.csv", " Grounding Query ,Date\n,2026-01-03\n");
  write_atomic(replay / "bing-ai-4.csv", "Date,Clicks\n");  // a header alone: skipped
  sources::put(*db_, "bing", "ai_day", "kept", Json::object());
  run({}, replay);
  EXPECT_EQ(rows("page").size(), 3u) << "a replay needs no key";
  EXPECT_TRUE(rows("query").empty()) << "no recording, no rows";
  EXPECT_EQ(rows("ai_topic"),
            (std::vector<std::string>{R"(shoes {"topic": "shoes", "date": "2026-01-02"})"}))
      << "the later file of a kind wins";
  EXPECT_EQ(
      rows("ai_query"),
      (std::vector<std::string>{R"(2026-01-03 {"grounding query": "", "date": "2026-01-03"})"}));
  EXPECT_EQ(rows("ai_day").size(), 1u);
  EXPECT_EQ(status(),
            "https://example.com/: 3 pages with Bing traffic, AI Performance exports: days (1 "
            "rows), grounding queries (1 rows), topics (1 rows)");
}

TEST_F(BingSource, AnExportThatIsNotUtf8Fails) {
  auto bad = file("bad.csv", "Page\n\xff\xfe\n");
  EXPECT_THROW(run({"--ai-export", bad.string()}), Error);
}

TEST(AiKind, ClassifiesByTheFirstRowsColumns) {
  struct Case {
    Json first;
    const char* kind;
    const char* key;
  };
  const Case cases[] = {
      {Json::parse(R"({"query": "q", "page": "p", "date": "d"})"), "ai_query", "q"},
      {Json::parse(R"({"grounding query": "", "query": "q2", "date": "d"})"), "ai_query", "q2"},
      {Json::parse(R"({"topic": "", "date": "d"})"), "ai_topic", "d"},
      {Json::parse(R"({"url": "u"})"), "ai_page", "u"},
      {Json::parse(R"({"page": "", "url": "u", "date": ""})"), "ai_page", "u"},
      {Json::parse(R"({"date": "d"})"), "ai_day", "d"},
      {Json::parse(R"({"clicks": "1"})"), "ai_day", ""},
  };
  for (const auto& c : cases) {
    auto [kind, key] = ai_kind({c.first});
    EXPECT_EQ(kind, c.kind) << dumps(c.first);
    EXPECT_EQ(key(c.first), c.key) << dumps(c.first);
  }
  EXPECT_EQ(ai_kind({}).first, "ai_day");
}

}  // namespace
}  // namespace zelto::bing
