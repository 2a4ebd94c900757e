// A part of DataForSEO's or the Chrome UX Report's read that fails while
// the rest of it answers, through the real engine host and the services'
// stand-ins: a DataForSEO section refused beside sections answered, and
// the pages' field data refused beside the origin's. Each part's outcome is
// kept with the crawl, the crawl's failed sources name the part, and every
// door names the failure: `zelto sites`, MCP's diagnosis, the window's
// Overview, the PDF report and the All flags workbook.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "client_doors.h"
#include "connected_sources.h"
#include "dfs_standin.h"
#include "folders/secrets/secrets.h"
#include "job_records.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* PERPLEXITY_PATH = "ai_optimization/perplexity/llm_responses/live";

class SectionParts : public ::testing::Test {
 protected:
  void SetUp() override {
    serve_small_site(server);
    loopback_only(engine);
    engine.env()["ZELTO_LIGHTHOUSE"] = "off";
    engine.env()["ZELTO_BACKOFF_PERCENT"] = "1";
    engine.env()["ZELTO_ENDPOINT_DATAFORSEO"] = dfs.server.origin() + "/v3";
  }

  void crawl(const Words& more = {}) {
    Words words = {"crawl", server.url("/"), "--rps=100"};
    words.insert(words.end(), more.begin(), more.end());
    Answer a = engine.start(words)->finish(600s);
    ASSERT_EQ(a.status, 0) << a.err << a.out;
    run = result_of(a.out)["run"].get<std::string>();
  }

  Json entry() {
    for (const Json& site : Json::parse(engine.run({"sites"}).out))
      for (const Json& c : site["crawls"])
        if (c["run"] == run) return c;
    return Json();
  }

  // The crawl's failed source of the word, or null.
  Json failed(const std::string& word) {
    for (const Json& s : entry().value("sources_failed", Json::array()))
      if (s.value("source", std::string()) == word) return s;
    return Json();
  }

  Json parts_of(const std::string& word) {
    sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
    auto r = db.query_one("SELECT value FROM settings WHERE key=?", {"source_" + word + "_parts"});
    return r && !(*r)[0].is_null() ? Json::parse((*r)[0].as_text()) : Json::object();
  }

  // The Chrome UX Report is read by the Lighthouse step, and every door
  // names its failure as the step's: `zelto sites`, MCP's diagnosis (with
  // the checks it left), the window's Overview, the PDF report and the All
  // flags workbook.
  void lighthouse_failure_named() {
    const std::string said = "the Chrome UX Report read failed for 1 of 2 addresses";
    const std::string sites = zelto_said(engine, {"sites"});
    EXPECT_TRUE(has(sites, "ran its Lighthouse step with a failure: " + said)) << sites;
    const Json d = mcp_tool(engine, "diagnose_crawl", {{"crawl_id", run}});
    bool diagnosed = false;
    for (const Json& p : d.value("problems", Json::array()))
      diagnosed =
          diagnosed || (p["kind"] == "field_data" && has(p.value("what", std::string()), said) &&
                        !p["evidence"].value("checks", Json::array()).empty());
    EXPECT_TRUE(diagnosed) << d.dump(1);
    const Json window = overview_of(engine, run);
    EXPECT_TRUE(has(window.dump(), said)) << window.dump(1);
    EXPECT_TRUE(has(pdf_text_of(engine, engine.runs() / run), said));
    std::string notes;
    for (const std::string& n : summary_notes(workbook_of(engine, engine.runs() / run)))
      notes += n + "\n";
    EXPECT_TRUE(has(notes, said)) << notes;
  }

  // The words every door gives a failed source, as the run list has them.
  static std::string runs_words(const Json& failed) { return failed.value("words", std::string()); }

  // The outcome kept of one part, "" when none was.
  static std::string outcome(const Json& parts, const char* part) {
    return parts.value(part, Json::object()).value("outcome", std::string());
  }

  testkit::FixtureServer server;
  Engine engine;
  dataforseo::testing::DfsStandIn dfs;
  std::string run;
};

// Perplexity's answers refused with 401 while ChatGPT's answer the site's
// kept prompt, on a crawl through the terminal command: the AI answers are
// DataForSEO's failed part, with the reason, and the terminal's line names
// them.
TEST_F(SectionParts, ADataForSeoSectionRefusedIsNamedByEveryDoor) {
  dfs.otherwise = dataforseo::testing::PathScript{
      .result = Json::array(
          {{{"items", Json::array({{{"type", "message"},
                                    {"sections", Json::array({{{"text", "Shoes."}}})}}})}}})};
  dfs.paths[PERPLEXITY_PATH] = dataforseo::testing::PathScript{.http_status = 401};
  setenv("ZELTO_DATA", engine.data().c_str(), 1);
  setenv("ZELTO_SECRETS_FILE", "1", 1);
  engine.env()["ZELTO_SECRETS_FILE"] = "1";
  ASSERT_TRUE(secrets::secret_set("zelto-dataforseo", "login@example.com:secret", "DataForSEO"));
  dataforseo::keep_prompts(server.url("/"), "which shoes last longest\n");
  ASSERT_EQ(dataforseo::kept_prompts(server.url("/")).size(), 1u);
  // Through the terminal command, whose line names the part.
  const fs::path zelto = fs::path(ZELTO_ENGINE_DIR) / ".." / "bin" / "zelto";
  auto env = engine.env();
  env["COLUMNS"] = "400";
  JobProcess terminal({"crawl", server.url("/"), "--rps", "3", "--", "--dataforseo", "1"}, env, "",
                      zelto.string());
  Answer said = terminal.finish(600s);
  ASSERT_EQ(said.status, 0) << said.out << said.err;
  EXPECT_TRUE(has(said.out + said.err, ", but DataForSEO's AI answers failed (said above)"))
      << said.out << said.err;
  for (const Json& site : Json::parse(engine.run({"sites"}).out))
    for (const Json& c : site["crawls"]) run = c.value("run", std::string());
  ASSERT_FALSE(run.empty());

  const Json parts = parts_of("dataforseo");
  EXPECT_EQ(outcome(parts, "ai_answers"), "failed") << parts.dump();
  const Json dataforseo = failed("dataforseo");
  ASSERT_TRUE(dataforseo.is_object()) << entry().dump(1);
  EXPECT_EQ(dataforseo.value("parts", Json()), Json::array({"AI answers"})) << dataforseo.dump();
  EXPECT_TRUE(has(dataforseo.value("said", std::string()), "AI answers (DataForSEO "))
      << dataforseo.dump();
  EXPECT_FALSE(dataforseo.value("whole", true)) << dataforseo.dump();
  // The checks over the answers were judged on ChatGPT's alone: in part.
  const Json in_part = dataforseo.value("in_part", Json::array());
  for (const char* id : {"CO-004", "TE-005"})
    EXPECT_NE(std::find(in_part.begin(), in_part.end(), id), in_part.end())
        << id << " " << dataforseo.dump();
  EXPECT_TRUE(has(runs_words(dataforseo), " judged in part, on the pages it was read for: "))
      << dataforseo.dump();
  expect_failure_named(engine, run, "DataForSEO");
}

// The Lighthouse job of a crawl with a saved report of its home page and a
// Chrome UX Report key: the origin's record answers, the page's is refused
// with 403.
TEST_F(SectionParts, ThePagesFieldDataRefusedBesideTheOriginsIsNamedByEveryDoor) {
  testkit::ServerOptions o;
  o.respond = [](const testkit::RecordedRequest& r) -> std::optional<testkit::Answer> {
    if (r.body.find("\"url\"") != std::string::npos)
      return testkit::Answer::with_status(403, R"({"error": {"code": 403}})");
    testkit::Answer a = testkit::Answer::html(
        R"({"record": {"metrics": {"largest_contentful_paint": {"percentiles": {"p75": 2600}}}}})");
    a.content_type = "application/json";
    return a;
  };
  testkit::FixtureServer api(o);
  crawl();
  if (HasFatalFailure()) return;
  const fs::path reports = engine.root() / "reports";
  fs::create_directories(reports);
  std::ofstream(reports / "home.json") << Json{
      {"lighthouseResult",
       {{"requestedUrl", server.url("/")},
        {"lighthouseVersion", "12.8.2"}}}}.dump();
  engine.env()["ZELTO_CRUX_KEY"] = "crux-key";
  engine.env()["ZELTO_ENDPOINT_CRUX"] = api.origin();
  Answer lh = engine.run(
      {"-m", "zelto_lighthouse", (engine.runs() / run).string(), "--reports", reports.string()});
  ASSERT_EQ(lh.status, 0) << lh.err << lh.out;
  Answer again = engine.run({"recheck", run});
  ASSERT_EQ(again.status, 0) << again.err;

  const Json parts = parts_of("crux");
  EXPECT_EQ(outcome(parts, "origin"), "read") << parts.dump();
  EXPECT_EQ(outcome(parts, "pages"), "failed") << parts.dump();
  const Json crux = failed("crux");
  ASSERT_TRUE(crux.is_object()) << entry().dump(1);
  EXPECT_EQ(crux.value("parts", Json()), Json::array({"the pages' field data"})) << crux.dump();
  EXPECT_FALSE(crux.value("whole", true)) << crux.dump();
  // The crawl's page sizes judged every page, its field data the pages
  // read: in part.
  EXPECT_EQ(crux.value("in_part", Json()), Json::array({"TE-017B"})) << crux.dump();
  const Json d = mcp_tool(engine, "diagnose_crawl", {{"crawl_id", run}});
  bool diagnosed = false;
  for (const Json& p : d.value("problems", Json::array()))
    diagnosed = diagnosed ||
                (p["kind"] == "field_data" && has(p.value("what", std::string()),
                                                  "which left 1 check judged in part (TE-017B)"));
  EXPECT_TRUE(diagnosed) << d.dump(1);
  lighthouse_failure_named();
}

}  // namespace
}  // namespace zelto::testing
