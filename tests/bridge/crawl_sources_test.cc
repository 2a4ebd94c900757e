// The crawl job's Data Sources through the real engine host: a crawl of a
// connected site (no recheck) reads Search Console with its inspection,
// Analytics 4 and Bing Webmaster Tools from their loopback stand-ins before
// its checks, which judge those rows as the recheck's do; a stop during
// the stage is recorded as its stage and a resume reads what was left; a
// site with nothing connected skips the stage in one line, and its checks
// say what is not connected.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include "connected_crawl.h"
#include "job_records.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class CrawlSources : public ConnectedCrawlTest {
 protected:
  void SetUp() override {
    ConnectedCrawlTest::SetUp();
    address = server.url("/").substr(std::string("http://").size());
    address.pop_back();
  }

  std::string needs(const std::string& check) {
    auto r = db().query_one("SELECT needs FROM checks_run WHERE check_id=?", {check});
    return r ? (*r)[0].as_text() : "(no such check)";
  }
  std::string setting(const std::string& key) {
    auto r = db().query_one("SELECT value FROM settings WHERE key=?", {key});
    return r ? (*r)[0].as_text() : "";
  }
  // The checks read each source as the recheck's test has them read it.
  void expect_every_source(const std::string& out) {
    EXPECT_EQ(rows("gsc", "page"), 3) << out;
    EXPECT_GT(rows("gsc", "inspection"), 0) << "the URL inspection of key pages ran";
    EXPECT_EQ(rows("ga4", "landing_organic"), 12) << out;
    EXPECT_EQ(rows("bing", "page"), 2) << out;
    EXPECT_EQ(rows("bing", "query"), 1);
    // Sessions of 10 and 11 with 10 and 11 seconds of engagement in all.
    EXPECT_EQ(findings("OR-002"), 2) << "the connected checks judge the Analytics rows";
  }

  std::string address;
};

TEST_F(CrawlSources, ACrawlOfAConnectedSiteReadsItsSourcesBeforeItsChecks) {
  sources.connect(engine, server);
  Answer a = engine.run({"crawl", server.url("/"), "--rps=100"});
  ASSERT_EQ(a.status, 0) << a.err << a.out;
  Json result = result_of(a.out);
  run = result["run"].get<std::string>();
  expect_every_source(a.out);
  EXPECT_TRUE(has(a.out, "@STEPS\tCrawling\tData Sources\tChecks\tTickets")) << a.out;
  EXPECT_TRUE(has(a.out, "STEP 2/4 Data Sources")) << a.out;
  for (const std::string& line :
       {"Reading the connected services of " + address +
            ": Google Search Console, Google Analytics 4, Bing Webmaster Tools.",
        "Reading Google Search Console for " + address + ".",
        std::string("Google Analytics 4 brought: property 123"),
        std::string("@NOTE\tsources\tProduct feed: not read, the site has no product feed "
                    "address set up.")}) {
    EXPECT_TRUE(has(a.out, line)) << line << "\n" << a.out;
  }
  EXPECT_EQ(result["sources"]["gsc"].get<std::string>().rfind("sc-domain:", 0), 0u)
      << result.dump();
  EXPECT_FALSE(has(a.out, "DataForSEO")) << "only with --dataforseo CAP";
  EXPECT_EQ(entry()["state"], "done");
  EXPECT_TRUE(entry()["stopped_stage"].is_null());
}

// A product feed set up for the site whose read fails is a source the
// crawl failed to read, named with its failure in the run list every reader
// takes it from, as a failed Search Console read is; before, the feed wrote
// it as "not connected", which no reader but the terminal's notes told.
TEST_F(CrawlSources, AFeedWhoseReadFailsIsAFailedSource) {
  write_atomic(engine.runs() / "_connections.json",
               Json{{"sites", {{address, {{"feed", server.url("/no-feed.xml")}}}}}}.dump());
  Answer a = engine.run({"crawl", server.url("/"), "--rps=100"});
  ASSERT_EQ(a.status, 0) << a.err << a.out;
  run = result_of(a.out)["run"].get<std::string>();
  EXPECT_EQ(setting("source_feed"), "the read failed: the feed could not be read (HTTPError 404)");
  const Json c = entry();
  ASSERT_TRUE(c["sources_failed"].is_array()) << c.dump();
  ASSERT_EQ(c["sources_failed"].size(), 1u) << c.dump();
  EXPECT_EQ(c["sources_failed"][0]["name"], "Product feed");
  EXPECT_EQ(c["sources_failed"][0]["words"],
            "Product feed failed: the read failed: the feed could not be read (HTTPError 404); "
            "no check was left without it.");
  EXPECT_EQ(c["sources_read"], Json::array({"feed"})) << "it was tried, so it was read";
}

// The window saves a site's choices under the site's key, "127.0.0.1_PORT":
// the crawl reads them as its own.
TEST_F(CrawlSources, TheChoicesTheWindowSavedAreTheCrawlsOwn) {
  sources.connect(engine, server);
  std::string key = address;
  key.replace(key.find(':'), 1, "_");
  write_atomic(engine.runs() / "_connections.json",
               Json{{"sites", {{key, {{"gsc", ""}, {"ga4", "123"}, {"account", ""}}}}}}.dump());
  Answer a = engine.run({"crawl", server.url("/"), "--rps=100"});
  ASSERT_EQ(a.status, 0) << a.err << a.out;
  run = result_of(a.out)["run"].get<std::string>();
  EXPECT_TRUE(has(a.out, "Google Analytics 4 brought: property 123")) << a.out;
  EXPECT_EQ(rows("ga4", "landing_organic"), 12) << a.out;
}

// A connected source whose read fails is said in a note, as a step that
// brought nothing, while the others are read.
TEST_F(CrawlSources, ASourceThatCannotBeReachedIsANote) {
  sources.connect(engine, server);
  engine.env()["ZELTO_ENDPOINT_GOOGLE_ANALYTICS_DATA"] = "http://127.0.0.1:9";
  engine.env()["ZELTO_BACKOFF_PERCENT"] = "1";
  Answer a = engine.run({"crawl", server.url("/"), "--rps=100"});
  ASSERT_EQ(a.status, 0) << a.err << a.out;
  Json result = result_of(a.out);
  run = result["run"].get<std::string>();
  EXPECT_TRUE(has(a.out, "@NOTE\tsources\tGoogle Analytics 4 brought nothing: ")) << a.out;
  EXPECT_EQ(result["sources"]["ga4"].get<std::string>().rfind("the read failed: ", 0), 0u)
      << "connected, and its read failed: " << result.dump();
  EXPECT_EQ(rows("gsc", "page"), 3) << "the other sources are read";
  EXPECT_EQ(rows("bing", "page"), 2);
}

TEST_F(CrawlSources, AStopDuringTheStageIsResumedThere) {
  // Each Analytics report answers after 2 s, so the stop sent once the
  // Analytics read has begun lands while it reads.
  sources.connect(engine, server, 2);
  auto job = engine.start({"crawl", server.url("/"), "--rps=100"});
  ASSERT_TRUE(job->wait_prefix("Google Analytics: reading property", 120s));
  job->signal(SIGTERM);
  Answer stopped = job->finish(180s);
  ASSERT_EQ(stopped.status, 3) << stopped.err << stopped.out;
  Json result = result_of(stopped.out);
  run = result["run"].get<std::string>();
  EXPECT_FALSE(result["ok"].get<bool>());
  EXPECT_TRUE(has(result["stopped"].get<std::string>(), "during Data Sources")) << result.dump();
  EXPECT_TRUE(has(stopped.out, "@STOPPED\tData Sources")) << stopped.out;
  EXPECT_EQ(rows("gsc", "page"), 3) << "read before the stop";
  EXPECT_EQ(rows("ga4", "landing_organic"), 0);
  EXPECT_EQ(rows("bing", "page"), 0) << "not read after the stop";
  EXPECT_FALSE(has(stopped.out, "ended with an error")) << "a stop is no failure";
  // The checks ran on what is stored and say why Analytics is missing: it
  // is connected, the stop left it unread.
  EXPECT_TRUE(has(needs("OR-002"), "was stopped")) << needs("OR-002");
  EXPECT_FALSE(has(needs("OR-002"), "not connected")) << needs("OR-002");
  Json e = entry();
  EXPECT_EQ(e["state"], "stopped") << e.dump();
  EXPECT_EQ(e["stopped_stage"], "data sources") << e.dump();
  EXPECT_EQ(e["left"], 0);

  sources.start_google(engine, server);
  Answer resumed = engine.run({"resume", run});
  ASSERT_EQ(resumed.status, 0) << resumed.err << resumed.out;
  EXPECT_TRUE(
      has(resumed.out, "Google Search Console was read before the stop; its rows are kept."))
      << resumed.out;
  EXPECT_FALSE(has(resumed.out, "Reading Google Search Console for")) << resumed.out;
  EXPECT_TRUE(has(resumed.out, "Reading Google Analytics 4 for")) << resumed.out;
  EXPECT_TRUE(has(resumed.out, "Reading Bing Webmaster Tools for")) << resumed.out;
  expect_every_source(resumed.out);
  EXPECT_EQ(setting("stopped_stage"), "");
  EXPECT_EQ(entry()["state"], "done");
}

TEST_F(CrawlSources, ASiteWithNothingConnectedSkipsTheStageInOneLine) {
  Answer a = engine.run({"crawl", server.url("/"), "--rps=100"});
  ASSERT_EQ(a.status, 0) << a.err << a.out;
  run = result_of(a.out)["run"].get<std::string>();
  EXPECT_FALSE(has(a.out, "Data Sources\t")) << "no step of its own";
  EXPECT_FALSE(has(a.out, "STEP 2/4 Data Sources"));
  std::size_t first = a.out.find("@NOTE\tsources\tData Sources: nothing is connected for " +
                                 address + ", so this crawl reads none of Google Search Console");
  EXPECT_NE(first, std::string::npos) << a.out;
  EXPECT_EQ(a.out.find("@NOTE\tsources", first + 1), std::string::npos) << "one line";
  // The checks that need the sources say which is not connected and why.
  EXPECT_TRUE(has(needs("OR-002"),
                  "not connected: Google Analytics 4 was not read: no Google "
                  "account is signed in"))
      << needs("OR-002");
}

}  // namespace
}  // namespace zelto::testing
