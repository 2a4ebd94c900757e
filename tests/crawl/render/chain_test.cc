// Rendering as step 2 of the crawl job: "--render all" makes a four-step
// chain whose second step renders the crawled pages, "--render g<N>" takes
// N pages of each page group, and USR1 ends the step.
#include <gtest/gtest.h>
#include <signal.h>

#include <set>

#include "core/json.h"
#include "core/sqlite.h"
#include "fixture_server.h"
#include "render_site.h"

namespace {

using namespace rendertest;
using zelto::testkit::Answer;
using zelto::testkit::FixtureServer;

std::string linked(const std::string& title, const std::vector<std::string>& links,
                   const std::string& extra = "") {
  std::string a;
  for (const auto& l : links) a += "<a href=\"" + l + "\">" + l + "</a> ";
  return "<!doctype html><html lang=\"en\"><head><title>" + title +
         "</title><link rel=icon href=\"data:,\"></head><body><main><h1>" + title + "</h1>" + a +
         extra + "</main></body></html>";
}

struct Chain {
  fs::path dir;
  std::map<std::string, std::string> env;
  explicit Chain(const std::string& name) : dir(chrometest::scratch("render-chain-" + name)) {
    fs::create_directories(dir / "runs");
    fs::create_directories(dir / "data");
    env = {{"ZELTO_RUNS", (dir / "runs").string()},
           {"ZELTO_DATA", (dir / "data").string()},
           {"ZELTO_SECRETS_FILE", "1"}};
  }
  fs::path run_of(const chrometest::Ran& r) const { return dir / "runs" / r.lines.at(0).substr(5); }
};

TEST(RenderStep, RenderAllIsStepTwoOfFour) {
  FixtureServer server;
  server.answer("/", Answer::html(linked("Home", {"/a", "/b"})));
  server.answer("/a", Answer::html(linked("A", {"/"})));
  server.answer("/b", Answer::html(linked("B", {"/"})));
  server.answer("/robots.txt", Answer::with_status(404));
  Chain c("all");
  chrometest::JobOptions o;
  o.args = {"crawl", server.url("/"), "--rps", "100", "--max", "10", "--render", "all"};
  o.env = c.env;
  auto r = chrometest::run_job(o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.has("STEP 1/4 Crawling"));
  EXPECT_TRUE(r.has("STEP 2/4 Rendering in Chrome"));
  EXPECT_TRUE(r.has("rendering 3 HTML pages at 3 URL/s"));
  EXPECT_TRUE(r.has("STEP 3/4 Checks"));
  zelto::Json result = zelto::loads(r.lines.back().substr(7));
  EXPECT_EQ(result["render"], "done");
  zelto::sql::Db db(c.run_of(r) / "crawl.sqlite");
  EXPECT_EQ(db.scalar("SELECT count(*) FROM rendered WHERE state='rendered'").as_int(), 3);
  EXPECT_EQ(db.scalar("SELECT value FROM settings WHERE key='render'").as_text(), "all");
}

TEST(RenderStep, UsrOneEndsTheStepAndTheChecksRun) {
  FixtureServer server;
  std::vector<std::string> links;
  for (int i = 0; i < 12; ++i) {
    std::string p = "/p" + std::to_string(i);
    links.push_back(p);
    server.answer(p, Answer::html(linked("P" + std::to_string(i), {"/"})));
  }
  server.answer("/", Answer::html(linked("Home", links)));
  server.answer("/robots.txt", Answer::with_status(404));
  Chain c("usr1");
  chrometest::JobOptions o;
  o.args = {"crawl", server.url("/"), "--rps", "100", "--max", "20", "--render", "g20"};
  o.env = c.env;
  bool sent = false;
  o.on_line = [&](const std::string& line, pid_t pid) {
    if (!sent && line.rfind("  rendered 1 of", 0) == 0) {
      sent = true;
      ::kill(-pid, SIGUSR1);  // as the shell signals a job's group
    }
  };
  auto r = chrometest::run_job(o);
  ASSERT_TRUE(sent);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.has("@SKIPPED\tRendering"));
  EXPECT_TRUE(r.has("STEP 3/4 Checks"));
  zelto::Json result = zelto::loads(r.lines.back().substr(7));
  EXPECT_EQ(result["render"], "skipped");
  EXPECT_EQ(result["checks"], "done");
  zelto::sql::Db db(c.run_of(r) / "crawl.sqlite");
  EXPECT_EQ(
      db.scalar("SELECT value FROM settings WHERE key='render'").as_text().rfind("stopped: ", 0),
      0u);
}

}  // namespace

namespace {

TEST(RenderStep, AStepWhoseOutputStaysStillEndsWithAStallLine) {
  FixtureServer server;
  server.answer("/robots.txt", Answer::with_status(404));
  // The render waits on the page past the stall. The stall counts from the
  // step's start, so it leaves the render child time to start and say what
  // it renders on a busy machine.
  Answer slow = Answer::html(linked("Home", {}));
  slow.delay = 10;
  server.answer_sequence("/", {Answer::html(linked("Home", {})), slow});
  Chain c("stall");
  chrometest::JobOptions o;
  o.args = {"crawl", server.url("/"), "--rps", "100", "--max", "1", "--render", "all"};
  o.env = c.env;
  o.env["ZELTO_RENDER_STALL_S"] = "4";
  auto r = chrometest::run_job(o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.has("@STALL\trendering\t0\trendering 1 HTML pages at 3 URL/s"));
  EXPECT_TRUE(r.has("STEP 3/4 Checks"));
  zelto::Json result = zelto::loads(r.lines.back().substr(7));
  EXPECT_EQ(result["render"], "stalled");
  EXPECT_EQ(result["checks"], "done");
}

}  // namespace

namespace {

TEST(RenderStep, GroupModeRendersTheMostLinkedPagesOfEachPageGroup) {
  FixtureServer server;
  // Two page templates: the home page, and two article pages of one shape.
  server.answer("/", Answer::html(linked("Home", {"/a", "/b", "/a#x"}, "<ul><li>x</li></ul>")));
  server.answer("/a", Answer::html(linked("A", {"/", "/b"})));
  server.answer("/b", Answer::html(linked("B", {"/", "/a"})));
  server.answer("/robots.txt", Answer::with_status(404));
  Chain c("group");
  chrometest::JobOptions o;
  o.args = {"crawl", server.url("/"), "--rps", "100", "--max", "10", "--render", "g1"};
  o.env = c.env;
  auto r = chrometest::run_job(o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.has("rendering 2 HTML pages at 3 URL/s"));
  zelto::sql::Db db(c.run_of(r) / "crawl.sqlite");
  EXPECT_EQ(db.scalar("SELECT value FROM settings WHERE key='render'").as_text(),
            "1 of each page group");
  std::set<std::string> done;
  for (const auto& row : db.query("SELECT url FROM rendered")) done.insert(row[0].as_text());
  EXPECT_TRUE(done.count(server.url("/"))) << "the home page is a group of its own";
  EXPECT_EQ(done.size(), 2u);
}

}  // namespace

namespace {

TEST(RenderStep, AChromeCrawlRendersEachPageInItsOwnContext) {
  FixtureServer server;
  server.answer("/", Answer::html(linked("Home", {"/a", "/b"})));
  server.answer("/a", Answer::html(linked("A", {"/"})));
  server.answer("/b", Answer::html(linked("B", {"/"})));
  server.answer("/robots.txt", Answer::with_status(404));
  Chain c("chrome");
  chrometest::JobOptions o;
  o.args = {"crawl", server.url("/"), "--rps", "100", "--max", "10", "--chrome", "--render", "all"};
  o.env = c.env;
  auto r = chrometest::run_job(o);
  ASSERT_EQ(r.status, 0) << r.err;
  // Every page was rendered while the crawl had the browser: the step has
  // nothing left to render and starts no browser that a challenge could stop.
  EXPECT_TRUE(r.has("STEP 2/4 Rendering in Chrome"));
  EXPECT_TRUE(r.has("rendering 0 HTML pages at 3 URL/s"));
  zelto::sql::Db db(c.run_of(r) / "crawl.sqlite");
  EXPECT_EQ(db.scalar("SELECT count(*) FROM rendered WHERE state='rendered'").as_int(), 3);
  EXPECT_EQ(
      db.scalar("SELECT count(*) FROM rendered WHERE audit LIKE '{\"v\":1,\"axe\":{%'").as_int(),
      3);
  EXPECT_EQ(db.scalar("SELECT count(*) FROM ledger_events WHERE state='rendered'").as_int(), 3);
}

}  // namespace
