// Reports kept for a site in Settings, Connections ("Import Instead of
// Connecting") over the real engine host: kept through the window's store
// word, they reach every later crawl of the site after its live reads, told
// in the crawl's sources; an import of Bing's AI Performance export keeps
// the Bing rows the crawl read through the API (the Bing stand-in), through
// the window's recheck and a recheck with the sources; a source a live read
// filled is left to it.
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "connected_crawl.h"
#include "job_records.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Five organic landing pages of the site over 28 days, as Analytics
// downloads them.
const std::string kLanding =
    "# ----------------------------------------\n# Landing page\n"
    "# ----------------------------------------\n#\n# Start date: 20261101\n"
    "# End date: 20261128\n"
    "Landing page + query string,Sessions,Active users,Average engagement time per active "
    "user,Key events\n"
    "/p1,40,30,25,0\n/p2,30,20,5,1\n/p3,20,10,3,0\n/p4,12,10,40,2\n/p5,11,9,2,0\n";
// Bing's AI Performance export of grounding queries.
const std::string kBingAi =
    "Grounding query,Citations\nred shoes,3\nblue boots,1\nhats,2\nsocks,1\n";

class KeptImports : public ConnectedCrawlTest {
 protected:
  // A crawl of the site through the crawl job, as the window and `zelto
  // crawl` start it: its output, its run kept as the one asked about.
  Answer crawl() {
    Answer a = engine.run({"crawl", server.url("/"), "--rps=100"});
    EXPECT_EQ(a.status, 0) << a.err << a.out;
    run = result_of(a.out).value("run", std::string());
    return a;
  }

  // Keeps a report for the site through the window's store word.
  Json import(const std::string& name, const std::string& text, const std::string& traffic = "") {
    const fs::path file = engine.root() / name;
    write_atomic(file, text);
    Json in{{"run", run}};
    if (!traffic.empty()) in["traffic"] = traffic;
    Answer a = engine.run({"dataimport", "add", file.string()}, in.dump());
    EXPECT_EQ(a.status, 0) << a.err;
    Json added = Json::parse(a.out);
    EXPECT_EQ(added.value("ok", false), true) << a.out;
    return added;
  }

  std::int64_t judged(const std::string& check) {
    auto r = db().query_one("SELECT pages_judged FROM checks_run WHERE check_id=?", {check});
    return r ? (*r)[0].as_int() : -1;
  }
  // The crawl data the window reads.
  Json crawl_data() { return Json::parse(engine.run({"crawl-data", run}).out); }
};

// A Search Console export kept in place of the connection lists pages the
// crawl never fetched: each is asked for its status as the live read asks
// it, so a page that answers 404 or 301 is told as such, never as an
// orphan; only the page that answers 200 with no link to it is one.
TEST_F(KeptImports, PagesAKeptSearchConsoleExportListsAreAskedForTheirStatus) {
  server.answer("/orphan", testkit::Answer::html("<title>Orphan</title>"));
  server.answer("/gone", testkit::Answer::with_status(404));
  server.answer("/moved", testkit::Answer::redirect("/", 301));
  crawl();
  import("gsc-pages.csv", "Page,Clicks,Impressions\n" + server.url("/") + ",50,900\n" +
                              server.url("/orphan") + ",7,70\n" + server.url("/gone") + ",6,60\n" +
                              server.url("/moved") + ",5,50\n");
  Answer a = crawl();
  const std::string said = result_of(a.out)["sources"].value("gsc", "");
  EXPECT_TRUE(has(said, "; 3 pages not in the crawl asked for their status")) << said;
  std::map<std::string, std::int64_t> asked;
  for (const sql::Row& r :
       db().query("SELECT url, status FROM probes WHERE purpose='search console page'")) {
    asked[r[0].as_text()] = r[1].as_int();
  }
  EXPECT_EQ(asked, (std::map<std::string, std::int64_t>{{server.url("/gone"), 404},
                                                        {server.url("/moved"), 301},
                                                        {server.url("/orphan"), 200}}));
  EXPECT_EQ(findings("OR-012"), 1) << "only the page that answers 200 is an orphan";
  EXPECT_EQ(findings("OR-009"), 1) << "the page that answers 404";
  EXPECT_EQ(findings("OR-014"), 1) << "the page that redirects";
}

TEST_F(KeptImports, KeptFilesReachEveryLaterCrawlOfTheSite) {
  crawl();
  const std::string first = run;
  import("ga4-landing.csv", kLanding, "organic");
  import("bing-ai.csv", kBingAi);
  // The export's own period ("# Start date: 20261101") is the rows' window.
  const std::string ga4 =
      "imported from ga4-landing.csv, 2026-11-01 to 2026-11-28: 5 organic landing pages";
  const std::string bing = "imported from bing-ai.csv: 4 AI Performance grounding queries";
  for (int later = 1; later <= 2; ++later) {
    Answer a = crawl();
    ASSERT_NE(run, first);
    const Json result = result_of(a.out);
    EXPECT_EQ(result["sources"].value("ga4", ""), ga4) << later << ": " << result.dump();
    EXPECT_EQ(result["sources"].value("bing", ""), bing) << later << ": " << result.dump();
    EXPECT_TRUE(has(a.out, "Google Analytics 4: " + ga4 + ".")) << a.out;
    EXPECT_TRUE(has(a.out, "Bing Webmaster Tools: " + bing + ".")) << a.out;
    EXPECT_TRUE(has(a.out,
                    "The files kept for the site in Settings, Connections stand in for "
                    "Google Analytics 4, Bing Webmaster Tools."))
        << a.out;
    EXPECT_EQ(rows("ga4", "landing_organic"), 5) << later;
    EXPECT_EQ(rows("bing", "ai_query"), 4) << later;
    EXPECT_EQ(judged("OR-002"), 5) << "the checks judge the imported Analytics pages";
    const Json e = entry();
    EXPECT_NE(e["sources_read"].dump().find("\"ga4\""), std::string::npos) << e.dump();
    EXPECT_NE(e["sources_read"].dump().find("\"bing\""), std::string::npos) << e.dump();
    const Json words = crawl_data()["connected"];
    EXPECT_EQ(words["ga4"]["said"], ga4) << words.dump();
    EXPECT_EQ(words["bing"]["said"], bing) << words.dump();
  }
  // Importing the same export again replaces its kept copy.
  import("ga4-landing.csv", kLanding, "organic");
  const Json listed = Json::parse(engine.run({"dataimport", "get", server.url("/")}).out);
  EXPECT_EQ(listed["files"].size(), 2u) << listed.dump();
}

// The Bing rows read through the API stay beside an imported AI
// Performance export: the window's import and recheck, a recheck with the
// sources and the next crawl each keep TE-014's Bing findings.
TEST_F(KeptImports, ALiveBingReadStaysBesideAnImportedAiExport) {
  sources.connect(engine, server);
  crawl();
  ASSERT_EQ(rows("bing", "page"), 2);
  const std::int64_t flagged = findings("TE-014");
  ASSERT_GT(flagged, 0) << "the key pages without Bing impressions are flagged";
  const Json added = import("bing-ai.csv", kBingAi);
  EXPECT_TRUE(has(added["applied"].value("bing", ""), "; imported from bing-ai.csv: 4 AI "))
      << added.dump();
  auto expect_both = [&](const char* after) {
    EXPECT_EQ(rows("bing", "page"), 2) << after;
    EXPECT_EQ(rows("bing", "query"), 1) << after;
    EXPECT_EQ(rows("bing", "ai_query"), 4) << after;
    EXPECT_EQ(findings("TE-014"), flagged) << after;
  };
  ASSERT_EQ(engine.run({"recheck", run}).status, 0);
  expect_both("the window's recheck after the import");
  Answer again = engine.run({"recheck", run, "--sources"});
  ASSERT_EQ(again.status, 0) << again.err;
  expect_both("a recheck with the sources");
  const std::string said = result_of(again.out)["sources"].value("bing", "");
  EXPECT_TRUE(has(said, "pages with Bing traffic; imported from bing-ai.csv")) << said;
  EXPECT_FALSE(has(said, "no AI Performance export")) << said;
  crawl();
  expect_both("the next crawl");
}

// A kept Analytics export stands in for Analytics only where the crawl
// did not read it: a site whose Analytics is connected keeps its live read.
TEST_F(KeptImports, ALiveReadOfTheSameDataIsLeftAlone) {
  crawl();
  import("ga4-landing.csv", kLanding, "organic");
  sources.connect(engine, server);
  Answer a = crawl();
  EXPECT_EQ(rows("ga4", "landing_organic"), 12) << "the live read's pages";
  EXPECT_TRUE(has(a.out,
                  "Google Analytics 4: the file kept for the site is not used on this "
                  "crawl, because its live read brought the same kinds of data"))
      << a.out;
  EXPECT_TRUE(has(result_of(a.out)["sources"].value("ga4", ""), "property 123")) << a.out;
}

// An import into the open crawl whose live read filled the same kind, as
// the window's "Import and Run the Checks" sends it, leaves the live rows
// and the read's words, and so does the file's Remove.
TEST_F(KeptImports, AnImportAndItsRemoveLeaveTheLiveRowsOfTheOpenCrawl) {
  sources.connect(engine, server);
  crawl();
  ASSERT_EQ(rows("ga4", "landing_organic"), 12) << "the live read's pages";
  auto said = [&] {
    auto r = db().query_one("SELECT value FROM settings WHERE key='source_ga4'");
    return r ? (*r)[0].as_text() : std::string();
  };
  ASSERT_TRUE(has(said(), "property 123")) << said();
  const Json added = import("ga4-landing.csv", kLanding, "organic");
  EXPECT_EQ(added["applied"].value("ga4", ""), "kept the live read") << added.dump();
  EXPECT_EQ(rows("ga4", "landing_organic"), 12) << "after the import";
  EXPECT_TRUE(has(said(), "property 123")) << said();
  Answer gone = engine.run({"dataimport", "forget", added.value("id", "")},
                           Json{{"host", server.url("/")}, {"run", run}}.dump());
  ASSERT_EQ(gone.status, 0) << gone.err;
  EXPECT_EQ(Json::parse(gone.out).value("ok", false), true) << gone.out;
  EXPECT_EQ(rows("ga4", "landing_organic"), 12) << "after the Remove";
  EXPECT_TRUE(has(said(), "property 123")) << said();
}

}  // namespace
}  // namespace zelto::testing
