// Crawls that the site or the crawl's surroundings end: a site that refuses
// every request, robots.txt that shuts the crawler out, and the watch that
// stops a crawl whose starter has gone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/json.h"
#include "core/sqlite.h"
#include "crawl/access/access.h"
#include "crawl_runner.h"
#include "fixture_server.h"

namespace {

namespace fs = std::filesystem;
using crawltest::Ran;
using crawltest::run_bridge;
using zelto::sql::Db;
using zelto::testkit::Answer;
using zelto::testkit::FixtureServer;

// Opens the run's database afresh on each call, so call it once the crawl has ended. A key that
// was never saved and one saved as empty text both give "", so a test that expects "" cannot tell
// them apart.
std::string setting(const fs::path& out, const std::string& key) {
  Db db(out / "crawl.sqlite");
  auto row = db.query_one("SELECT value FROM settings WHERE key=?", {key});
  return row ? (*row)[0].as_text() : "";
}

TEST(CrawlBlocks, ASiteThatRefusesEveryPageEndsTheCrawlWithABlock) {
  FixtureServer server;
  server.answer("/robots.txt", Answer::with_status(404));
  server.answer("/", Answer::with_status(403).header("Content-Type", "text/html"));
  fs::path out = crawltest::scratch("refused") / "run";
  // The run goes into a "run" folder below the scratch folder, and the crawl's files are then
  // looked for there.
  Ran r = run_bridge({"-m", "zelto_crawl", server.url("/"), out.string(), "--rps", "200"},
                     {{"ZELTO_REFUSALS", "2"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;
  // The site is named as the window names it: host and port.
  const std::string site = "127.0.0.1:" + std::to_string(server.port());
  EXPECT_NE(r.err.find("The crawl of " + site + " stopped"), std::string::npos) << r.err;
  auto block = r.starting("@BLOCK\t");
  // An ASSERT, because block[0] is read next and would be out of range with no such line. The
  // prefix "@BLOCK\t" is 7 characters, the tab counting as one, so substr(7) leaves just the JSON.
  ASSERT_EQ(block.size(), 1u);
  zelto::Json b = zelto::loads(block[0].substr(7));
  EXPECT_EQ(b["code"], "refused");
  EXPECT_EQ(b["status"], 403);
  // The end was recorded before the crawl gave up: the run can be resumed.
  EXPECT_TRUE(fs::exists(out / "ledger.json"));
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // these words. What follows them is left open.
  EXPECT_EQ(setting(out, "stopped").rfind("by the site after ", 0), 0u);
  EXPECT_EQ(zelto::loads(setting(out, "access"))["code"], "refused");
}

TEST(CrawlBlocks, RobotsTxtThatShutsTheCrawlerOutIsABlock) {
  FixtureServer server;
  // The only group names ZeltoBot, so no rule here applies to an agent of another name. The second
  // crawl below rests on that.
  server.answer("/robots.txt", Answer::with_status(200, "User-agent: ZeltoBot\nDisallow: /\n")
                                   .header("Content-Type", "text/plain"));
  server.answer("/", Answer::html("<a href='/a'>a</a>"));
  fs::path out = crawltest::scratch("robots") / "run";
  Ran r = run_bridge({"-m", "zelto_crawl", server.url("/"), out.string(), "--rps", "200"});
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.starting("@BLOCK\t").size(), 1u);
  zelto::Json b = zelto::loads(r.starting("@BLOCK\t")[0].substr(7));
  EXPECT_EQ(b["code"], "robots");
  EXPECT_EQ(b["evidence"], "robots.txt disallows ZeltoBot");
  // Must come before the second crawl: both use this server, whose record of requests would then
  // hold the other agent's as well.
  EXPECT_TRUE(server.requests_to("/").empty());
  // Another agent that robots.txt lets in crawls the site.
  fs::path other = crawltest::scratch("robots-other") / "run";
  Ran g = run_bridge({"-m", "zelto_crawl", server.url("/"), other.string(), "--rps", "200",
                      "--agent", "googlebot"});
  EXPECT_EQ(g.status, 0) << g.err;
  // One page fetch; the Markdown and language probes ask "/" too.
  std::size_t pages = 0;
  // The first crawl never asked for "/", so what is counted here comes from the second alone. A
  // request whose Accept header begins with text/html counts as a page fetch, and the probes'
  // requests drop out.
  for (const auto& q : server.requests_to("/"))
    pages += q.header("Accept").starts_with("text/html") ? 1 : 0;
  EXPECT_EQ(pages, 1u);
  EXPECT_NE(setting(other, "user_agent").find("Googlebot"), std::string::npos);
}

TEST(CrawlBlocks, ACrawlTiedToAProcessThatEndedStopsSafely) {
  FixtureServer server;
  server.serve_folder(crawltest::demo_site());
  server.answer("/order-tracking/", Answer::with_status(404));
  // The child ends at once through _exit, which skips the exit handlers and buffered output it
  // copied from the test. Until waitpid reaps it, the ended child would still hold its process
  // number, and a check for that number could find it.
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  fs::path out = crawltest::scratch("orphaned") / "run";
  // At 10 requests a second the crawl lasts longer than at 200, which gives the watch time to act
  // before the pages run out.
  Ran r = run_bridge({"-m", "zelto_crawl", server.url("/"), out.string(), "--rps", "10"},
                     {{"ZELTO_PARENT_PID", std::to_string(gone)}});
  // A stop of this kind still ends with status 0, unlike a block, which ends with 1. The saved
  // "stopped" text is what tells it from a full crawl.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(setting(out, "stopped").rfind("by the end of the program that started it", 0), 0u)
      << setting(out, "stopped");
  // Tied to the process that really is its parent, it runs to its end.
  fs::path tied = crawltest::scratch("tied") / "run";
  // This process waits in run_bridge for the whole crawl, so the number it passes stays that of a
  // live process.
  Ran t = run_bridge({"-m", "zelto_crawl", server.url("/"), tied.string(), "--rps", "200"},
                     {{"ZELTO_PARENT_PID", std::to_string(::getpid())}});
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(setting(tied, "stopped"), "");
}

}  // namespace

namespace {

// Gives "" for a file that cannot be opened, so a caller must check for that before it trusts a
// search that finds nothing.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CrawlBlocks, RateLimitedWithTheAllowListHeaderKeptOutOfTheLog) {
  fs::path dir = crawltest::scratch("limited");
  fs::create_directories(dir / "runs");
  fs::create_directories(dir / "data");
  std::map<std::string, std::string> env = {{"ZELTO_RUNS", (dir / "runs").string()},
                                            {"ZELTO_DATA", (dir / "data").string()},
                                            {"ZELTO_SECRETS_FILE", "1"},
                                            {"ZELTO_REFUSALS", "2"}};
  // allowlist_connect runs inside the test process and the crawl in its own, so the same map is
  // set here and passed to run_bridge later. Both then work with the same data folder.
  for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
  zelto::Json kit = zelto::access::allowlist_connect("127.0.0.1", "X-Let-Me-In");
  // Unset before the ASSERT below, which leaves the test when it fails and would let these values
  // reach later tests.
  for (const auto& [k, v] : env) ::unsetenv(k.c_str());
  ASSERT_TRUE(kit["ok"].get<bool>()) << kit.dump();
  const std::string secret = kit["value"];

  FixtureServer server;
  server.answer("/robots.txt", Answer::with_status(404));
  Answer limited = Answer::with_status(429);
  limited.retry_after = "0";
  server.answer("/", limited);
  Ran r = run_bridge({"crawl", server.url("/"), "--rps", "200"}, env);
  EXPECT_NE(r.status, 0);
  ASSERT_FALSE(r.lines.empty());
  ASSERT_EQ(r.lines[0].rfind("@RUN ", 0), 0u);
  // "@RUN " is 5 characters, and the rest of the line is the name of the run's folder under
  // ZELTO_RUNS.
  fs::path run = dir / "runs" / r.lines[0].substr(5);
  auto block = r.starting("@BLOCK\t");
  ASSERT_EQ(block.size(), 1u) << r.err;
  zelto::Json b = zelto::loads(block[0].substr(7));
  EXPECT_EQ(b["code"], "rate_limited");
  // Compared as text, not as parsed JSON, so even the order of the keys must match between the
  // printed line and the saved setting.
  EXPECT_EQ(block[0].substr(7), setting(run, "access"));
  EXPECT_NE(setting(run, "stopped").find("Zelto does not solve challenges."), std::string::npos);
  // The site got the header; neither the log nor the output holds its value.
  auto asked = server.requests_to("/");
  ASSERT_FALSE(asked.empty());
  // Shows that the value was really in use. Without this, the searches below would also pass if
  // the header had never been sent.
  EXPECT_EQ(asked[0].header("X-Let-Me-In"), secret);
  std::string log = read_file(run / "crawl.log");
  // An empty or unreadable log would pass the next search without proving anything.
  EXPECT_FALSE(log.empty());
  EXPECT_EQ(log.find(secret), std::string::npos);
  for (const auto& l : r.lines) EXPECT_EQ(l.find(secret), std::string::npos) << l;
  EXPECT_EQ(r.err.find(secret), std::string::npos);
}

}  // namespace

namespace {

TEST(CrawlProbes, TheLanguageProbeRunsUnlessSwitchedOff) {
  FixtureServer server;
  server.answer("/robots.txt", Answer::with_status(404));
  server.answer("/", Answer::html("<link rel=alternate hreflang=fr href=/fr/><a href=/fr/>fr</a>"));
  server.answer("/fr/", Answer::html("<html lang=fr>"));
  // Both passes share the server but not the folder: "lang1" and "lang0" keep their databases
  // apart, so the second cannot read what the first saved.
  for (const char* on : {"1", "0"}) {
    SCOPED_TRACE(on);
    fs::path out = crawltest::scratch(std::string("lang") + on) / "run";
    Ran r = run_bridge({"-m", "zelto_crawl", server.url("/"), out.string(), "--rps", "200"},
                       {{"ZELTO_ACCEPT_LANGUAGE", on}});
    EXPECT_EQ(r.status, 0) << r.err;
    // The two pages are "/" and "/fr/", and the one language is fr. Each page is asked for once in
    // fr and once with no language: 2 x 2 = 4 requests. Switched off, the setting reads as "".
    EXPECT_EQ(setting(out, "accept_language"),
              std::string(on) == "1" ? "2 pages in 1 languages and with none: 4 requests" : "");
    // The file probes ran once, at the start.
    Db db(out / "crawl.sqlite");
    // Three purposes give four rows, so at least one of them has more than one. The count is the
    // same on both passes, as the language switch does not touch these probes.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM probes WHERE purpose IN ('llms.txt', 'agent "
                        "manifest', 'markdown version')")
                  .as_int(),
              4);
  }
}

}  // namespace
