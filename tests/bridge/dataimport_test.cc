// The data import over the real engine host: the store word's add, get,
// detect and forget on a fixture crawl, the module's own command line with
// its one line of JSON, and a Bing AI Performance export kept as the crawl's
// Bing rows.
#include <gtest/gtest.h>

#include <fstream>

#include "core/json.h"
#include "core/sqlite.h"
#include "engine_process.h"

namespace zelto::testing {
namespace {
namespace fs = std::filesystem;

class DataImport : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path run = engine.runs() / kRun;
    fs::create_directories(run);
    sql::Db db(run / "crawl.sqlite");
    db.script("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT)");
    db.execute("INSERT INTO settings VALUES ('start', 'https://www.example.com/')");
    db.commit();
    report = (engine.root() / "Pages.csv").string();
    std::ofstream(report) << "Page,Clicks,Impressions\n/a,1,10\n/b,2,20\n";
  }

  Json answer_of(const Answer& a) {
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(std::count(a.out.begin(), a.out.end(), '\n'), 1) << "one line: " << a.out;
    return loads(a.out);
  }

  static constexpr const char* kRun = "example.com-20261219-120000";
  Engine engine;
  std::string report;
};

TEST_F(DataImport, TheStoreWordKeepsListsAndForgets) {
  Json added = answer_of(
      engine.run({"dataimport", "add", report}, R"({"run": ")" + std::string(kRun) + R"("})"));
  ASSERT_TRUE(added["ok"].get<bool>()) << added.dump();
  EXPECT_EQ(added["found"][0]["rows"], 2);
  EXPECT_TRUE(added["applied"].contains("gsc"));

  Json listed = answer_of(engine.run({"dataimport", "get", "example.com"}));
  ASSERT_EQ(listed["files"].size(), 1u);
  EXPECT_EQ(listed["files"][0]["id"], added["id"]);

  Json detected = answer_of(engine.run({"dataimport", "detect", report}, R"({"source": "bing"})"));
  EXPECT_EQ(detected["sources"], Json::array({"bing"}));

  std::string id = added["id"];
  Json gone =
      answer_of(engine.run({"dataimport", "forget", id},
                           R"({"host": "example.com", "run": ")" + std::string(kRun) + R"("})"));
  EXPECT_EQ(dumps(gone), R"({"ok": true, "applied": {"gsc": "removed"}})");
  Json again = answer_of(engine.run({"dataimport", "forget", id}, R"({"host": "example.com"})"));
  EXPECT_EQ(dumps(again), R"({"ok": false, "error": "no such import: )" + id + R"("})");
}

// A Bing AI Performance export added to a crawl lands as the rows the
// connected-data checks read: one per grounding query.
TEST_F(DataImport, ABingAiPerformanceExportBecomesTheCrawlsBingRows) {
  std::string ai = (engine.root() / "ai.csv").string();
  std::ofstream(ai) << "Grounding query,Citations\nshoes,3\nboots,1\n";
  Json added = answer_of(
      engine.run({"dataimport", "add", ai}, R"({"run": ")" + std::string(kRun) + R"("})"));
  ASSERT_TRUE(added["ok"].get<bool>()) << added.dump();
  EXPECT_EQ(added["found"][0]["kind"], "ai_query") << added.dump();
  EXPECT_TRUE(added["applied"].contains("bing")) << added.dump();
  sql::Db db(engine.runs() / kRun / "crawl.sqlite");
  EXPECT_EQ(db.scalar("SELECT group_concat(key, ',') FROM (SELECT key FROM source_rows "
                      "WHERE source = 'bing' AND kind = 'ai_query' ORDER BY key)")
                .as_text(),
            "boots,shoes");
}

TEST_F(DataImport, TheModulesCommandLine) {
  Json kept = answer_of(engine.run({"-m", "zelto_dataimport", "kept", "WWW.Example.com"}));
  EXPECT_EQ(dumps(kept), R"({"host": "WWW.Example.com", "files": []})");
  Json applied = answer_of(engine.run(
      {"-m", "zelto_dataimport", "apply", (engine.runs() / kRun).string(), "--skip", "gsc,,ga4"}));
  EXPECT_EQ(dumps(applied), R"({"applied": {}})");
  Answer bad = engine.run({"-m", "zelto_dataimport", "detect", report, "--source", "yahoo"});
  EXPECT_EQ(bad.status, 2) << bad.err;
  EXPECT_TRUE(bad.out.empty());
  std::string empty = (engine.root() / "empty.csv").string();
  std::ofstream(empty) << "nothing,known\n";
  Json refused = answer_of(
      engine.run({"-m", "zelto_dataimport", "add", (engine.runs() / kRun).string(), empty}));
  EXPECT_EQ(dumps(refused),
            R"({"ok": false, "error": "nothing to import from empty.csv: empty.csv: no column )"
            R"(names Zelto knows in its first 15 lines"})");
}

}  // namespace
}  // namespace zelto::testing
