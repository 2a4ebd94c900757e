// Starting a crawl: the page's options reach the crawl module whole (a
// value joined to its option may begin with "-"), and a start that is
// refused leaves no run folder behind; a new crawl leaves out the patterns
// every crawl leaves out (the crawl settings file's list), and a file that
// cannot be read refuses it; the crawl form's
// check groups to skip and its AI review reach the checks; and the faults a
// user meets around a crawl job, each named in a sentence.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "core/regex.h"
#include "core/sqlite.h"
#include "engine_process.h"
#include "fixture_server.h"
#include "model_server.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::vector<std::string> run_folders(const Engine& engine) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(engine.runs())) {
    if (!e.path().filename().string().starts_with(".")) out.push_back(e.path().filename());
  }
  return out;
}

// The crawl options a run's crawl database keeps.
Json stored_options(const Engine& engine, const std::string& run) {
  sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
  auto row = db.query_one("SELECT value FROM settings WHERE key='crawl_options'");
  return row ? Json::parse((*row)[0].as_text()) : Json();
}

Json result_of(const Answer& a) {
  return Json::parse(a.out.substr(a.out.rfind("RESULT ") + 7));
}

class CrawlStart : public ::testing::Test {
 protected:
  void SetUp() override {
    server.answer("/", testkit::Answer::html("<a href='/a'>a</a><a href='/b'>b</a>"));
    server.answer("/a", testkit::Answer::html("<p>a</p>"));
    server.answer("/b", testkit::Answer::html("<p>b</p>"));
  }
  testkit::FixtureServer server;
  Engine engine;
};

TEST_F(CrawlStart, JoinedValuesMayBeginWithADash) {
  Answer a = engine.run(
      {"crawl", server.url("/"), "--rps=100", "--exclude=--log", "--max=2", "--sync-jira"});
  ASSERT_EQ(a.status, 0) << a.err;
  Json result = Json::parse(a.out.substr(a.out.rfind("RESULT ") + 7));
  EXPECT_EQ(result["fetched"], 2) << "--max reached the crawl, not the pattern";
  // The Jira sync after the tickets, with no Jira connected on this computer.
  EXPECT_NE(a.out.find("@NOTE\tjira\tJira is not connected, so this crawl did not update Jira."),
            std::string::npos)
      << a.out;
  EXPECT_EQ(result["jira"], "skipped");
  EXPECT_TRUE(fs::exists(engine.runs() / result["run"].get<std::string>() / "crawl.sqlite"));
}

// Lighthouse runs after the crawl and before the checks, as a step the page
// counts; switched off for the engine, the crawl says so and has one step
// fewer.
TEST_F(CrawlStart, LighthouseIsAStepBeforeTheChecks) {
  // Lighthouse in Chromium takes its time on a loaded machine: a longer wait
  // than a plain crawl's.
  Answer a = engine
                 .start({"crawl", server.url("/"), "--rps=100", "--max=2", "--lighthouse",
                         "--lighthouse-pages=1"})
                 ->finish(std::chrono::seconds(150));
  ASSERT_EQ(a.status, 0) << a.err;
  const auto lighthouse = a.out.find("STEP 2/4 Lighthouse");
  ASSERT_NE(lighthouse, std::string::npos) << a.out;
  EXPECT_LT(lighthouse, a.out.find("STEP 3/4 Checks")) << a.out;
  EXPECT_EQ(a.out.find("does not have --lighthouse"), std::string::npos) << a.out;
  Json result = result_of(a);
  EXPECT_EQ(result["lighthouse"], "done") << a.out;
  sql::Db db(engine.runs() / result["run"].get<std::string>() / "crawl.sqlite",
             {.read_only = true, .create = false});
  auto said = db.query_one("SELECT value FROM settings WHERE key='lighthouse'");
  ASSERT_TRUE(said) << a.out;
  const std::string value = (*said)[0].as_text();
  // A computer without the browser or the tool gets the skip notice instead.
  if (!value.starts_with("skipped: ")) {
    EXPECT_EQ(value, "1 pages, up to 1 per page family");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM lighthouse").as_int(), 1);
  }

  engine.env()["ZELTO_LIGHTHOUSE"] = "off";
  Answer off = engine.run({"crawl", server.url("/"), "--rps=100", "--max=2", "--lighthouse"});
  ASSERT_EQ(off.status, 0) << off.err;
  EXPECT_NE(off.out.find("Lighthouse is switched off for this engine"), std::string::npos)
      << off.out;
  EXPECT_NE(off.out.find("STEP 2/3 Checks"), std::string::npos) << off.out;
  EXPECT_FALSE(result_of(off).contains("lighthouse"));
}

TEST_F(CrawlStart, RefusedStartsLeaveNoRunFolder) {
  struct Case {
    Words options;
    std::string named;
    int status;
  };
  const std::vector<Case> cases = {
      {{"--exclude", "--log", "--max", "1"}, "--exclude", 2},  // the value is missing
      {{"--rps=100", "--bogus"}, "--bogus", 2},                // not an option of the form
      {{"--max=many"}, "many", 2},                             // not a number
      {{"--order=sideways"}, "sideways", 2},                   // the crawl module refuses it
      {{"--max=-1"}, "--max must be a whole number of at least 0, not -1", 2},
      {{"--sample", "-2"}, "--sample must be a whole number of at least 0, not -2", 2},
      // The crawl module's own refusals, asked before the folder is made.
      {{"--include=/blog/(unclosed"}, "a pattern is not a valid regular expression: ", 1},
      {{"--rewrite=^(http)=>\\2"}, "a pattern is not a valid regular expression: ", 1},
      {{"--only-list=/no/such/list.txt"}, "/no/such/list.txt", 1},
  };
  for (const auto& [options, named, status] : cases) {
    Words words = {"crawl", server.url("/")};
    words.insert(words.end(), options.begin(), options.end());
    Answer a = engine.run(words);
    EXPECT_EQ(a.status, status) << named << ": " << a.err;
    EXPECT_NE(a.err.find(named), std::string::npos) << named << ": " << a.err;
    EXPECT_EQ(a.out.find("@RUN"), std::string::npos) << named << ": " << a.out;
    EXPECT_EQ(run_folders(engine), std::vector<std::string>()) << named;
  }
  EXPECT_TRUE(server.requests().empty()) << "no refused start asked the site anything";
}

// A resume whose changes the crawl refuses leaves the stopped crawl as it
// was: its log is not touched.
TEST_F(CrawlStart, ARefusedResumeLeavesTheRunAsItWas) {
  Answer a = engine.run({"crawl", server.url("/"), "--rps=100", "--max=1"});
  ASSERT_EQ(a.status, 0) << a.err;
  const fs::path run = engine.runs() / result_of(a)["run"].get<std::string>();
  const std::string log = file_text(run / "crawl.log");
  Answer refused = engine.run(
      {"resume", run.filename().string(), "--changes", R"({"include": ["/blog/(unclosed"]})"});
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_NE(refused.err.find("a pattern is not a valid regular expression"), std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.out.find("@RUN"), std::string::npos) << refused.out;
  EXPECT_EQ(file_text(run / "crawl.log"), log);
}

TEST_F(CrawlStart, ASiteAlreadyCrawlingLeavesNoSecondRunFolder) {
  std::string host = "127.0.0.1_" + std::to_string(server.port());
  auto holder =
      engine.start({"testjob", "--run", "holder", "--host", host, "--lock", "--seconds", "30"});
  ASSERT_TRUE(holder->wait_prefix("@RUN "));
  Answer a = engine.run({"crawl", server.url("/"), "--rps=100"});
  EXPECT_EQ(a.status, 1);
  EXPECT_NE(a.err.find("already running (run holder)"), std::string::npos) << a.err;
  EXPECT_EQ(run_folders(engine), std::vector<std::string>({"holder"}));
  holder->stop();
}

TEST_F(CrawlStart, ANewCrawlLeavesOutThePatternsEveryCrawlLeavesOut) {
  Answer put = engine.run({"crawlsettings", "put"}, R"({"exclude": ["/b$", "/a$"]})");
  ASSERT_EQ(put.status, 0) << put.err;
  // "/a$" is also given by the window: it is sent to the crawl once.
  Answer a = engine.run({"crawl", server.url("/"), "--rps=100", "--exclude=/a$"});
  ASSERT_EQ(a.status, 0) << a.err;
  Json result = result_of(a);
  EXPECT_EQ(result["fetched"], 1) << "only the start page is neither /a nor /b";
  Json options = stored_options(engine, result["run"]);
  EXPECT_EQ(options["exclude"], Json::array({"/a$", "/b$"})) << options.dump();
}

// The window's crawl refuses a settings file it cannot read, as `zelto
// crawl` does: run without the patterns every crawl leaves out, it would ask
// the site for what the user keeps out.
TEST_F(CrawlStart, AnUnreadableSettingsFileRefusesTheCrawl) {
  fs::create_directories(engine.data());
  const fs::path file = engine.data() / "crawl-settings.json";
  std::ofstream(file) << "{not json";
  Answer a = engine.run({"crawl", server.url("/"), "--rps=100"});
  EXPECT_EQ(a.status, 1) << a.out;
  EXPECT_NE(a.err.find("The crawl did not start, because the patterns every crawl leaves out "
                       "could not be read: The crawl settings file " +
                       file.string() + " is not valid JSON"),
            std::string::npos)
      << a.err;
  EXPECT_NE(a.err.find(" Correct crawl-settings.json or remove it, then crawl again."),
            std::string::npos)
      << a.err;
  EXPECT_EQ(a.out.find("@RUN"), std::string::npos) << a.out;
  EXPECT_EQ(run_folders(engine), std::vector<std::string>());
  EXPECT_TRUE(server.requests().empty()) << "the refused crawl asked the site nothing";
}

long long group_rows(const Engine& engine, const std::string& run, const std::string& group) {
  sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
  return db.scalar("SELECT count(*) FROM checks_run WHERE grp=?", {group}).as_int();
}

long long check_rows(const Engine& engine, const std::string& run, const std::string& check) {
  sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
  return db.scalar("SELECT count(*) FROM checks_run WHERE check_id=?", {check}).as_int();
}

// ON-038 (a short title) is the on-page basics group's own check.
TEST_F(CrawlStart, TheGroupsToSkipAreLeftOutOfTheChecks) {
  Answer all = engine.run({"crawl", server.url("/"), "--rps=100"});
  ASSERT_EQ(all.status, 0) << all.err;
  const std::string full = result_of(all)["run"];
  ASSERT_EQ(check_rows(engine, full, "ON-038"), 1);
  Answer some = engine.run({"crawl", server.url("/"), "--rps=100", "--skip-groups=page_basics"});
  ASSERT_EQ(some.status, 0) << some.err;
  EXPECT_EQ(some.out.find("--skip-groups"), std::string::npos) << some.out;
  const std::string run = result_of(some)["run"];
  EXPECT_EQ(check_rows(engine, run, "ON-038"), 0);
  EXPECT_LT(group_rows(engine, run, "page_basics"), group_rows(engine, full, "page_basics"));
  EXPECT_EQ(group_rows(engine, run, "indexation"), group_rows(engine, full, "indexation"))
      << "only the group named is skipped";
}

TEST_F(CrawlStart, TheAIReviewRunsAfterTheChecks) {
  server.answer("/", testkit::Answer::html("<title>Home</title><main><h1>Tea</h1><p>We sell "
                                           "green tea.</p><a href='/a'>a</a></main>"));
  testkit::ModelServer model(testkit::ollama_handler({.models = {{"qwen3:14b", 1000}}}));
  engine.env()["ZELTO_OLLAMA_URL"] = model.origin();
  engine.env()["ZELTO_READER_MAX_GB"] = "100";
  Answer a = engine.run({"crawl", server.url("/"), "--rps=100", "--ai-review"});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out.find("does not have --ai-review"), std::string::npos) << a.out;
  const std::size_t checks = a.out.find(" Checks\n"), review = a.out.find(" AI review\n");
  ASSERT_NE(review, std::string::npos) << a.out;
  EXPECT_LT(checks, review) << a.out;
  Json result = result_of(a);
  EXPECT_EQ(result["ai_review"], "done") << a.out;
  EXPECT_FALSE(model.calls_to("/api/chat").empty()) << "the review asked the model";
  sql::Db db(engine.runs() / result["run"].get<std::string>() / "crawl.sqlite");
  Json record =
      Json::parse(db.scalar("SELECT value FROM settings WHERE key='ai_review'").as_text());
  EXPECT_EQ(record["state"], "done");
  EXPECT_EQ(record["by"], "qwen3:14b");
}

std::string setting(const fs::path& run, const std::string& key) {
  sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
  auto row = db.query_one("SELECT value FROM settings WHERE key=?", {key});
  return row ? (*row)[0].as_text() : "";
}

// A live insights answer of Clarity's documented shape for the pages of a
// site on 127.0.0.1.
testkit::Answer clarity_answer(const testkit::FixtureServer& site) {
  Json traffic = Json::array(), rage = Json::array();
  for (const char* path : {"/", "/a", "/b"}) {
    traffic.push_back(
        {{"URL", site.url(path)}, {"totalSessionCount", "120"}, {"distantUserCount", "90"}});
    rage.push_back(
        {{"URL", site.url(path)}, {"subTotal", "6"}, {"sessionsWithMetricPercentage", 5.0}});
  }
  Json answer = Json::array({{{"metricName", "Traffic"}, {"information", traffic}},
                             {{"metricName", "RageClickCount"}, {"information", rage}}});
  testkit::Answer a = testkit::Answer::html(answer.dump());
  a.content_type = "application/json";
  return a;
}

// With a Clarity project connected for the crawl's site, the crawl has a
// Microsoft Clarity step before the checks, which writes the site's visits
// into the crawl; a project of another site adds no step.
TEST_F(CrawlStart, AConnectedClarityProjectIsAStepBeforeTheChecks) {
  struct Case {
    std::string project_host;  // "" for the crawled site's own
    bool step;
  };
  const Case cases[] = {{"", true}, {"other.example", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.project_host.empty() ? "own site" : c.project_host);
    Engine e;
    testkit::FixtureServer clarity;
    clarity.answer("/export-data/api/v1/project-live-insights?numOfDays=3&dimension1=URL",
                   clarity_answer(server));
    e.env()["ZELTO_SECRETS_FILE"] = "1";
    e.env()["ZELTO_CLARITY_API"] = clarity.url("/export-data/api/v1/project-live-insights");
    e.env()["ZELTO_CLARITY_AI_API"] = clarity.url("/mcp");
    Json token = {{"key", "clarity-token-1"}, {"name", "Shop"}};
    if (!c.project_host.empty()) token["host"] = c.project_host;
    Answer saved = e.run({"connections", "key-set", "clarity"}, token.dump());
    ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
    ASSERT_EQ(Json::parse(saved.out)["ok"], true) << saved.out;

    Answer a = e.run({"crawl", server.url("/"), "--rps=100", "--max=3"});
    ASSERT_EQ(a.status, 0) << a.err;
    Json result = result_of(a);
    fs::path run = e.runs() / result["run"].get<std::string>();
    if (!c.step) {
      EXPECT_EQ(a.out.find("Microsoft Clarity"), std::string::npos) << a.out;
      EXPECT_NE(a.out.find("STEP 2/3 Checks"), std::string::npos) << a.out;
      EXPECT_FALSE(result.contains("clarity"));
      continue;
    }
    const auto step = a.out.find("STEP 2/4 Microsoft Clarity");
    ASSERT_NE(step, std::string::npos) << a.out;
    EXPECT_LT(step, a.out.find("STEP 3/4 Checks")) << a.out;
    EXPECT_EQ(result["clarity"]["ok"], true) << a.out;
    EXPECT_EQ(result["clarity"]["pages"], 3) << a.out;
    // The site is named with its port, as every module names it.
    EXPECT_TRUE(
        Regex(R"(^127\.0\.0\.1:\d+: 3 pages with visits)").test(setting(run, "source_clarity")))
        << setting(run, "source_clarity");
    sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM source_rows WHERE source='clarity' AND kind='page'")
                  .as_int(),
              3);
  }
}

std::string url_state(const fs::path& run, const std::string& url) {
  sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
  auto row = db.query_one("SELECT state FROM urls WHERE url=?", {url});
  return row ? (*row)[0].as_text() : "";
}

void disallow_a(testkit::FixtureServer& server) {
  auto robots = testkit::Answer::with_status(200, "User-agent: *\nDisallow: /a\n");
  robots.content_type = "text/plain";
  server.answer("/robots.txt", robots);
}

// Every crawl option the page sends that needs no browser or model (those
// have their tests above), in two crawls with a list and without: each
// reaches the crawl, which names none of them as missing from this engine,
// and says nothing is "not part of this engine yet".
TEST_F(CrawlStart, NoOptionOfThePageIsMissingFromThisEngine) {
  const fs::path seeds = engine.root() / "seeds.txt", list = engine.root() / "list.txt",
                 log = engine.root() / "access.log";
  std::ofstream(seeds) << "Seeds\n" << server.url("/a") << "\n";
  std::ofstream(list) << "URLs\n" << server.url("/b") << "\n";
  std::ofstream(log)
      << "127.0.0.1 - - [10/Oct/2026:13:55:36 +0000] \"GET / HTTP/1.1\" 200 12 \"-\" "
         "\"Googlebot/2.1\"\n";
  const std::vector<Words> crawls = {
      {"--dataforseo",
       "1",
       "--sample",
       "2",
       "--sections",
       "/",
       "--sync-jira",
       "--external",
       "--agent",
       "googlebot",
       "--from-sitemaps",
       "--seeds",
       seeds.string(),
       "--seeds-title",
       "--include",
       "/",
       "--exclude",
       "/nothing",
       "--max-depth",
       "3",
       "--skip",
       "pdf",
       "--order",
       "depth",
       "--skip-link-positions",
       "footer",
       "--sitemap",
       server.url("/sitemap.xml"),
       "--drop-params",
       "--follow-nofollow",
       "--rewrite",
       "/old=>/new",
       "--lowercase",
       "--max-url-length",
       "500",
       "--max-query",
       "3",
       "--max-per-folder",
       "100",
       "--robots-draft",
       "--ignore-robots",
       "--own-site",
       "--log",
       log.string(),
       "--skip-groups",
       "language"},
      {"--only-list", list.string(), "--list-title", "--agent", "custom", "--ua", "Tester/1"},
  };
  for (const Words& options : crawls) {
    Words words = {"crawl", server.url("/"), "--rps", "100", "--max", "0"};
    words.insert(words.end(), options.begin(), options.end());
    Answer a = engine.start(words)->finish(std::chrono::seconds(120));
    ASSERT_EQ(a.status, 0) << a.err << a.out;
    EXPECT_EQ(a.out.find("does not have"), std::string::npos) << a.out;
    EXPECT_EQ(a.out.find("engine yet"), std::string::npos) << a.out;
    EXPECT_EQ(a.out.find("Not available yet"), std::string::npos) << a.out;
    EXPECT_EQ(result_of(a)["ok"], true) << a.out;
  }
}

// The crawl form's robots.txt and own-site choices reach the crawl: with
// --ignore-robots the page robots.txt disallows is fetched, while the live
// file stays stored for the checks; --own-site is taken as the user's word.
// Neither is named as missing from this engine.
TEST_F(CrawlStart, RobotsAndOwnSiteChoicesReachTheCrawl) {
  disallow_a(server);
  struct Case {
    Words options;
    std::string a_state;
  };
  const std::vector<Case> cases = {
      {{}, "skipped"},
      {{"--ignore-robots"}, "fetched"},
      {{"--rps=10", "--own-site"}, "skipped"},
  };
  for (const auto& [options, a_state] : cases) {
    Words words = {"crawl", server.url("/"), "--rps=100"};
    words.insert(words.end(), options.begin(), options.end());
    Answer a = engine.run(words);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out.find("does not have"), std::string::npos) << a.out;
    const fs::path run = engine.runs() / result_of(a)["run"].get<std::string>();
    EXPECT_EQ(url_state(run, server.url("/a")), a_state) << ::testing::PrintToString(options);
    EXPECT_EQ(url_state(run, server.url("/b")), "fetched");
    EXPECT_NE(setting(run, "robots_txt").find("Disallow: /a"), std::string::npos)
        << "the live file is kept for the checks";
  }
}

// A resumed crawl that ignored robots.txt goes on ignoring it (here past
// its URL limit, as Continue Past the Limit asks).
TEST_F(CrawlStart, AResumeKeepsIgnoringRobots) {
  disallow_a(server);
  Answer a = engine.run({"crawl", server.url("/"), "--rps=100", "--max=1", "--ignore-robots"});
  ASSERT_EQ(a.status, 0) << a.err;
  const std::string run = result_of(a)["run"];
  Answer resumed = engine.run({"resume", run, "--changes={\"max\": 0}"});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_NE(resumed.out.find("ignores robots.txt"), std::string::npos) << resumed.out;
  EXPECT_EQ(url_state(engine.runs() / run, server.url("/a")), "fetched");
}

// Faults a user meets around a crawl job: start addresses that cannot be
// crawled, an IPv6 site, a resume that names no rate, a damaged crawl
// database and an audit module that does not load.
class CrawlFaults : public CrawlStart {
 protected:
  // A finished crawl of the site; its run folder's name.
  std::string crawled(const Words& more = {}) {
    Words words = {"crawl", server.url("/"), "--rps=100"};
    words.insert(words.end(), more.begin(), more.end());
    Answer a = engine.run(words);
    EXPECT_EQ(a.status, 0) << a.err;
    return a.status == 0 ? result_of(a).value("run", std::string()) : std::string();
  }
};

TEST_F(CrawlFaults, StartAddressesThatCannotBeCrawledAreNamedAndLeaveNothing) {
  const struct {
    std::string start, named;
  } cases[] = {
      {"http://[::1]:99999/", "names the port 99999, which no server can listen on"},
      {"http://127.0.0.1:0/", "names the port 0"},
      {"https://example.com:8o8o/", "names the port 8o8o"},
      {"http://[::zz]/", "which is not an IPv6 address"},
  };
  for (const auto& c : cases) {
    Answer a = engine.run({"crawl", c.start, "--rps=100"});
    EXPECT_NE(a.status, 0) << c.start;
    EXPECT_NE(a.err.find(c.named), std::string::npos) << c.start << ": " << a.err;
    EXPECT_EQ(a.err.find("begin with http"), std::string::npos) << c.start << ": " << a.err;
    EXPECT_EQ(run_folders(engine), std::vector<std::string>()) << c.start;
  }
}

TEST_F(CrawlFaults, AnIpv6SiteGetsAReadableFolderName) {
  testkit::FixtureServer v6{[] {
    testkit::ServerOptions o;
    o.host = "::1";
    return o;
  }()};
  v6.answer("/", testkit::Answer::html("<p>six</p>"));
  const std::string port = std::to_string(v6.port());
  Answer a = engine.run({"crawl", "http://[::1]:" + port + "/", "--rps=100"});
  ASSERT_EQ(a.status, 0) << a.err;
  std::string run = result_of(a).value("run", std::string());
  EXPECT_TRUE(run.starts_with("ipv6-0-0-0-0-0-0-0-1_" + port + "-")) << run;
}

TEST_F(CrawlFaults, AResumeThatNamesNoRateKeepsTheStoredOne) {
  std::string run = crawled({"--rps=20", "--max=1"});
  ASSERT_FALSE(run.empty());
  const std::string before = setting(engine.runs() / run, "rps");
  EXPECT_EQ(std::stod(before), 20);
  Answer resumed = engine.run({"resume", run});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(setting(engine.runs() / run, "rps"), before);
  // A rate the resume names wins.
  Answer faster = engine.run({"resume", run, "--rps=30"});
  ASSERT_EQ(faster.status, 0) << faster.err;
  EXPECT_EQ(std::stod(setting(engine.runs() / run, "rps")), 30);
}

TEST_F(CrawlFaults, ADamagedCrawlDatabaseIsListedAsDamaged) {
  std::string run = crawled();
  ASSERT_FALSE(run.empty());
  {
    std::fstream db(engine.runs() / run / "crawl.sqlite",
                    std::ios::in | std::ios::out | std::ios::binary);
    db.write("this is no database, it was overwritten ", 40);
  }
  Answer a = engine.run({"sites"});
  ASSERT_EQ(a.status, 0) << a.err;
  Json sites = Json::parse(a.out);
  ASSERT_EQ(sites.size(), 1u) << a.out;
  const Json& crawl = sites[0]["crawls"][0];
  EXPECT_EQ(crawl["run"], run);
  EXPECT_EQ(crawl["state"], "damaged");
  EXPECT_EQ(sites[0]["host"], "127.0.0.1_" + std::to_string(server.port()));
  const std::string said = crawl.value("damaged", std::string());
  EXPECT_NE(said.find("cannot be read"), std::string::npos) << said;
  // The site is named as a person types it to crawl it again, port and all.
  EXPECT_NE(said.find("crawl 127.0.0.1:" + std::to_string(server.port()) + " again"),
            std::string::npos)
      << said;
}

// An engine folder whose audit module is there and broken: the crawl job
// ends with an error that names the library and what the loader said.
TEST_F(CrawlFaults, AnAuditModuleThatDoesNotLoadIsAnError) {
  const fs::path app = fs::path(Engine::bridge_path()).parent_path();
  const fs::path copy = engine.root() / "app";
  fs::create_directories(copy);
  for (const auto& e : fs::directory_iterator(app)) {
    const std::string name = e.path().filename();
    if (name == "libzelto_checks.so") continue;
    if (name == "bridge") {
      fs::copy_file(e.path(), copy / name);
    } else {
      fs::create_symlink(e.path(), copy / name);
    }
  }
  std::ofstream(copy / "libzelto_checks.so") << std::string(4096, '#');  // no ELF file
  engine.use_program((copy / "bridge").string());
  Answer a = engine.run({"crawl", server.url("/"), "--rps=100"});
  EXPECT_EQ(a.status, 1) << a.err;
  const std::string text = a.out + a.err;
  EXPECT_NE(
      text.find("The audit module cannot be loaded from " + (copy / "libzelto_checks.so").string()),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("invalid ELF header"), std::string::npos) << text;
  EXPECT_EQ(text.find("not part of this engine yet"), std::string::npos) << text;
}

}  // namespace
}  // namespace zelto::testing
