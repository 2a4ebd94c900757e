// "recheck RUN --sources" through the real engine host: a crawl of a small
// site, then Search Console and Analytics 4 from the Google stand-in and
// Bing Webmaster Tools from its stand-in, connected in a scratch secrets
// file and the per-site choices of Connections, each read through the
// sources command; the connected checks judge what they brought and the
// tickets are built again.
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "connected_sources.h"
#include "core/sqlite.h"
#include "dfs_standin.h"
#include "folders/secrets/secrets.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

Json result_of(const Answer& a) {
  auto at = a.out.rfind("RESULT ");
  return at == std::string::npos ? Json() : Json::parse(a.out.substr(at + 7));
}

class RecheckSources : public ::testing::Test {
 protected:
  void SetUp() override {
    serve_small_site(server);
    loopback_only(engine);
    Answer a = engine.run({"crawl", server.url("/"), "--rps=100"});
    ASSERT_EQ(a.status, 0) << a.err;
    run = result_of(a)["run"].get<std::string>();
  }

  // The Google stand-in answers with `faults` (its FAULTS.json list)
  // scripted.
  void connect(const Json& faults = Json::array()) { sources.connect(engine, server, 0, faults); }

  std::int64_t rows(const std::string& source, const std::string& kind) {
    sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
    if (!db.has_table("source_rows")) return 0;
    return db.scalar("SELECT count(*) FROM source_rows WHERE source=? AND kind=?", {source, kind})
        .as_int();
  }
  std::int64_t findings(const std::string& check) {
    sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
    return db.scalar("SELECT count(*) FROM findings WHERE check_id=?", {check}).as_int();
  }
  std::int64_t judged(const std::string& check) {
    sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
    auto r = db.query_one("SELECT pages_judged FROM checks_run WHERE check_id=?", {check});
    return r ? (*r)[0].as_int() : -1;
  }

  testkit::FixtureServer server;
  Engine engine;
  std::string run;
  ConnectedSources sources;
};

TEST_F(RecheckSources, ReadsEveryConnectedSourceThenRunsTheChecksAndTheTickets) {
  ASSERT_EQ(findings("OR-002"), 0) << "no Analytics data before";
  connect();
  Answer a = engine.run({"recheck", run, "--sources"});
  ASSERT_EQ(a.status, 0) << a.err << a.out;
  Json result = result_of(a);
  EXPECT_EQ(result["checks"], "done");
  EXPECT_EQ(result["tickets"], "done");

  EXPECT_EQ(rows("gsc", "page"), 3) << a.out;
  EXPECT_GT(rows("gsc", "query_page"), 0);
  EXPECT_GT(rows("gsc", "inspection"), 0) << "the URL inspection of key pages ran";
  EXPECT_EQ(rows("ga4", "landing_organic"), 12) << a.out;
  EXPECT_EQ(rows("bing", "page"), 2) << a.out;
  EXPECT_EQ(rows("bing", "query"), 1);

  for (const char* line :
       {"Reading Google Search Console for", "Google Search Console brought: sc-domain:127.0.0.1",
        "Reading Google Analytics 4 for", "Google Analytics 4 brought: property 123",
        "Reading Bing Webmaster Tools for", "Bing Webmaster Tools brought: " /* site: pages */,
        "Product feed: not read, the site has no product feed address set up.",
        "Google Natural Language entities: not read, no Google Cloud key"}) {
    EXPECT_NE(a.out.find(line), std::string::npos) << line << "\n" << a.out;
  }
  // The lines name the site by its address, as a person reads it.
  std::string address = server.url("/").substr(std::string("http://").size());
  address.pop_back();
  EXPECT_NE(a.out.find("Reading Bing Webmaster Tools for " + address + "."), std::string::npos)
      << a.out;
  EXPECT_EQ(a.out.find("{'source_"), std::string::npos) << "the command's answer is worded";
  EXPECT_EQ(a.out.find("DataForSEO"), std::string::npos) << "only with --dataforseo CAP";
  // Sessions of 10 and 11 with 10 and 11 seconds of engagement in all.
  EXPECT_EQ(findings("OR-002"), 2) << "the connected checks judge the Analytics rows";
  EXPECT_GT(judged("OR-002"), 0);
  EXPECT_EQ(result["sources"]["gsc"].get<std::string>().rfind("sc-domain:", 0), 0u)
      << result.dump();
}

TEST_F(RecheckSources, WithoutSourcesOnlyTheChecksAndTheTicketsRun) {
  Answer a = engine.run({"recheck", run});
  ASSERT_EQ(a.status, 0) << a.err;
  Json result = result_of(a);
  EXPECT_EQ(result["tickets"], "done");
  EXPECT_FALSE(result.contains("sources"));
  EXPECT_EQ(a.out.find("Reading "), std::string::npos);
}

TEST_F(RecheckSources, ASourceNotConnectedIsNamedAndItsRowsStay) {
  {
    sql::Db db(engine.runs() / run / "crawl.sqlite");
    db.script(
        "CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT, "
        "fetched_at REAL);");
    db.execute("INSERT INTO source_rows VALUES('gsc', 'page', ?, '{}', 0)", {server.url("/")});
    db.commit();
  }
  Answer a = engine.run({"recheck", run, "--sources"});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_NE(a.out.find("Google Search Console: not read, no Google account is signed in"),
            std::string::npos)
      << a.out;
  EXPECT_EQ(rows("gsc", "page"), 1) << "an imported row is not deleted by a source not read";
}

// An Analytics answer that parses but lacks what a report row needs ends
// the read as failed; the one line about it says what is true: nothing
// from Analytics before, so the checks run without it, or the earlier
// rows kept, which the checks use.
TEST_F(RecheckSources, AFailedAnalyticsReadSaysWhatTheChecksHave) {
  const Json wrong_shape = Json::array({{{"method", "POST"},
                                         {"path", "/v1beta/properties/123:runReport"},
                                         {"every", true},
                                         {"status", 200},
                                         {"body", {{"rows", {{{"odd", 1}}}}, {"rowCount", 1}}}}});
  const std::string line = "Reading Google Analytics 4 ended with an error; ";
  connect(wrong_shape);
  Answer first = engine.run({"recheck", run, "--sources"});
  ASSERT_EQ(first.status, 0) << first.err << first.out;
  EXPECT_NE(first.out.find(line + "the crawl holds nothing from it, so the checks run without it."),
            std::string::npos)
      << first.out;
  EXPECT_EQ(result_of(first)["sources"]["ga4"], "failed");

  connect();
  ASSERT_EQ(engine.run({"recheck", run, "--sources"}).status, 0);
  ASSERT_EQ(rows("ga4", "landing_organic"), 12);
  ASSERT_EQ(findings("OR-002"), 2);

  std::int64_t held = 0;
  {
    sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
    held = db.scalar("SELECT count(*) FROM source_rows WHERE source='ga4'").as_int();
  }
  connect(wrong_shape);
  Answer again = engine.run({"recheck", run, "--sources"});
  ASSERT_EQ(again.status, 0) << again.err << again.out;
  const std::string kept = "the crawl keeps the " + std::to_string(held) +
                           " rows it holds from it, and the checks use them.";
  for (const std::string& said :
       {line + kept, "Google Analytics 4 was not read (failed); " + kept}) {
    EXPECT_NE(again.out.find(said), std::string::npos) << said << "\n" << again.out;
  }
  EXPECT_EQ(again.out.find("run without it"), std::string::npos) << again.out;
  EXPECT_EQ(rows("ga4", "landing_organic"), 12);
  EXPECT_EQ(findings("OR-002"), 2) << "the checks judged the rows kept";
}

// DataForSEO refusing the login on every call: the read is failed, not
// done, and its line names the refusal and DataForSEO's status; the rows
// of the earlier run stay for what this run asked and could not get. A
// recheck asks the prompts kept for the site, as a crawl does.
TEST_F(RecheckSources, ADataForSeoLoginRefusedIsAFailedReadThatSaysSo) {
  dataforseo::testing::DfsStandIn dfs;
  dfs.otherwise = dataforseo::testing::PathScript{
      .result = zelto::Json::array(
          {{{"items", {{{"type", "message"}, {"sections", {{{"text", "Try this shop."}}}}}}}}})};
  engine.env()["ZELTO_ENDPOINT_DATAFORSEO"] = dfs.server.origin() + "/v3";
  setenv("ZELTO_DATA", engine.data().c_str(), 1);
  setenv("ZELTO_SECRETS_FILE", "1", 1);
  engine.env()["ZELTO_SECRETS_FILE"] = "1";
  ASSERT_TRUE(secrets::secret_set(dataforseo::SECRET_ITEM, "me@example.com:pw", "DataForSEO"));
  ASSERT_EQ(dataforseo::keep_prompts(server.url("/"), "where to buy tools\n"), "");
  // Refused on the first read: nothing is stored.
  dfs.fail = testkit::ModelReply::json(
      R"({"status_code": 40100, "status_message": "You are not authorized to access this resource."})",
      401);
  Answer fresh = engine.run({"recheck", run, "--dataforseo", "1"});
  ASSERT_EQ(fresh.status, 0) << fresh.err << fresh.out;
  EXPECT_EQ(result_of(fresh)["sources"]["dataforseo"], "failed") << fresh.out;
  EXPECT_EQ(rows("dataforseo", "ai_answer"), 0) << fresh.out;
  dfs.fail.reset();
  Answer paid = engine.run({"recheck", run, "--dataforseo", "1"});
  ASSERT_EQ(paid.status, 0) << paid.err << paid.out;
  const std::int64_t held = rows("dataforseo", "ai_answer");
  ASSERT_GT(held, 0) << paid.out;
  // Each read asks the prompt of both engines before any other section.
  std::vector<std::string> asked;
  for (const auto& c : dfs.log())
    asked.push_back(dataforseo::testing::DfsStandIn::path_of(c.target));
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(asked.begin(), asked.begin() + 2),
            (std::vector<std::string>{"ai_optimization/chat_gpt/llm_responses/live",
                                      "ai_optimization/perplexity/llm_responses/live"}))
      << "the prompt, asked of both engines first";
  EXPECT_FALSE(fs::exists(engine.runs() / run / "dataforseo-prompts.txt"))
      << "the prompts file goes once the read ends";

  dfs.fail = testkit::ModelReply::json(
      R"({"status_code": 40100, "status_message": "You are not authorized to access this resource."})",
      401);
  Answer refused = engine.run({"recheck", run, "--dataforseo", "1"});
  ASSERT_EQ(refused.status, 0) << refused.err << refused.out;
  EXPECT_EQ(result_of(refused)["sources"]["dataforseo"], "failed") << refused.out;
  for (const char* said :
       {"DataForSEO was not read (failed): ", "DataForSEO answered none of the ",
        "DataForSEO answered 401 (the sign-in or key was refused) (status 40100 You are not "
        "authorized to access this resource.) (check the DataForSEO login in Settings, "
        "Connections, SEO Data)",
        " rows of an earlier run are kept where this run's calls failed",
        "Reading DataForSEO ended with an error; the "}) {
    EXPECT_NE(refused.out.find(said), std::string::npos) << said << "\n" << refused.out;
  }
  EXPECT_EQ(refused.out.find("did not ask"), std::string::npos) << refused.out;
  EXPECT_EQ(rows("dataforseo", "ai_answer"), held) << "what was paid for stays";
}

// Analytics 4's landing-page report as it downloads by default: no bounce
// rate column. Added to the crawl as organic traffic, its pages are judged
// on their engagement and left not checkable on their bounce rate, which
// is unknown, never 0 %.
TEST_F(RecheckSources, AnAnalyticsExportWithoutBounceRatesLeavesThemUnknown) {
  std::string csv =
      "# ----------------------------------------\n# Landing page\n"
      "# ----------------------------------------\n#\n# Start date: 20261101\n"
      "# End date: 20261128\n"
      "Landing page + query string,Sessions,Active users,New users,Average engagement time per "
      "active user,Key events,Total revenue\n";
  for (int i = 0; i < 12; ++i) csv += "/p" + std::to_string(i) + ",40,30,20,25,0,0\n";
  const fs::path file = engine.root() / "Landing_page.csv";
  write_atomic(file, csv);
  Answer added = engine.run({"-m", "zelto_dataimport", "add", (engine.runs() / run).string(),
                             file.string(), "--traffic", "organic"});
  ASSERT_EQ(added.status, 0) << added.err << added.out;
  ASSERT_EQ(rows("ga4", "landing_organic"), 12) << added.out;
  ASSERT_EQ(engine.run({"recheck", run}).status, 0);
  sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
  auto check = [&](const char* id) {
    auto r = db.query_one(
        "SELECT state, pages_judged, pages_not_checkable, needs FROM checks_run WHERE check_id=?",
        {std::string(id)});
    EXPECT_TRUE(r) << id;
    return r ? std::vector<std::string>{(*r)[0].as_text(), (*r)[1].as_text(), (*r)[2].as_text(),
                                        (*r)[3].as_text()}
             : std::vector<std::string>(4);
  };
  const auto bounce = check("OR-006");
  EXPECT_EQ(bounce[0], "cant") << bounce[3];
  EXPECT_EQ(bounce[1], "0");
  EXPECT_EQ(bounce[2], "12");
  EXPECT_NE(bounce[3].find("12 pages without their bounce rate (the imported file has no bounce "
                           "rate column: add Bounce rate to the Analytics report before exporting "
                           "it)"),
            std::string::npos)
      << bounce[3];
  EXPECT_EQ(check("OR-002")[1], "12") << "the engagement time is in the file";
}

TEST_F(RecheckSources, ACapOutsideItsRangeIsRefused) {
  Answer a = engine.run({"recheck", run, "--sources", "--dataforseo", "500"});
  EXPECT_NE(a.status, 0);
  EXPECT_NE(a.err.find("--dataforseo takes a cap in US dollars from 0.5 to 50"), std::string::npos)
      << a.err;
}

}  // namespace
}  // namespace zelto::testing
