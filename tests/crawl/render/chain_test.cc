// Rendering as step 2 of the crawl job: "--render all" makes a four-step
// chain whose second step renders the crawled pages, "--render g<N>" takes
// N pages of each page group, and USR1 ends the step.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <set>

#include "core/json.h"
#include "core/sqlite.h"
#include "fixture_server.h"
#include "folders/runs/runs.h"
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
  // What `zelto sites` prints of these folders' crawls.
  std::string sites() const {
    const std::string cmd = "env COLUMNS=400 ZELTO_RUNS='" + (dir / "runs").string() +
                            "' ZELTO_DATA='" + (dir / "data").string() + "' '" +
                            (fs::path(ZELTO_ENGINE_DIR) / ".." / "bin" / "zelto").string() +
                            "' sites 2>&1";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[4096];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  }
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
  // The pages' requests go out at the crawl's own pace.
  EXPECT_TRUE(r.has("rendering 3 HTML pages at 100 URL/s"));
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
  // Kept as skipped, not as stopped: the crawl ran on as planned.
  const std::string said = db.scalar("SELECT value FROM settings WHERE key='render'").as_text();
  EXPECT_EQ(said.rfind("skipped by the user: ", 0), 0u) << said;
  EXPECT_NE(said.find(" of 13 HTML pages rendered"), std::string::npos) << said;
  // `zelto sites` says the skip beside the crawl's completeness.
  const std::string sites = c.sites();
  EXPECT_NE(sites.find(" of its 13 pages in Chrome, the rest skipped by the user"),
            std::string::npos)
      << sites;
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
  EXPECT_TRUE(r.has("@STALL\trendering\t0\trendering 1 HTML pages at 100 URL/s"));
  EXPECT_TRUE(r.has("STEP 3/4 Checks"));
  zelto::Json result = zelto::loads(r.lines.back().substr(7));
  EXPECT_EQ(result["render"], "stalled");
  EXPECT_EQ(result["checks"], "done");
  // The crawl keeps the step it ended as stuck, so its readers tell it and
  // Resume runs it again; before, nothing of it was kept.
  const fs::path run = c.run_of(r);
  zelto::Json entry = zelto::runs::crawl_entry(run);
  EXPECT_EQ(entry["state"], "done");
  EXPECT_EQ(entry.value("stalled", zelto::Json()),
            zelto::loads(R"([{"step":"rendering","minutes":1}])"))
      << entry.dump();
  EXPECT_EQ(entry["render"]["of"], 1) << entry.dump();
  EXPECT_EQ(entry["render"]["done"], 0) << entry.dump();
  // `zelto sites` says it beside the crawl's completeness.
  std::string sites = c.sites();
  EXPECT_NE(sites.find("completeness 100.00%; but this crawl rendered 0 of its 1 page in Chrome "
                       "before Zelto ended the rendering as stuck"),
            std::string::npos)
      << sites;

  // The page answers at once now: the resume renders it.
  server.answer("/", Answer::html(linked("Home", {})));
  chrometest::JobOptions again;
  again.args = {"resume", run.filename().string()};
  again.env = c.env;
  auto resumed = chrometest::run_job(again);
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_TRUE(resumed.has("rendering 1 HTML pages at 100 URL/s")) << resumed.err;
  EXPECT_EQ(zelto::loads(resumed.lines.back().substr(7))["render"], "done");
  entry = zelto::runs::crawl_entry(run);
  EXPECT_FALSE(entry.contains("stalled")) << entry.dump();
  EXPECT_EQ(entry["render"]["done"], 1) << entry.dump();
  sites = c.sites();
  EXPECT_EQ(sites.find("in Chrome before Zelto"), std::string::npos) << sites;
}

// The Stop dialog's Skip before the rendering's first page: the step was
// asked for and ended at 0 pages, so the checks that read rendered HTML say
// that, never that rendering was off (the window read them as "Requires
// JavaScript Rendering"), and `zelto sites` says the skip.
TEST(RenderStep, ASkipBeforeTheFirstPageIsNoRenderingLeftOff) {
  std::atomic<pid_t> group{0};
  std::atomic<int> asked{0};
  // Chrome's request of the page (its user agent names Chrome; the
  // crawler's is ZeltoBot) is where the Skip is sent: the step is
  // rendering, and has rendered nothing. The page answers after the Skip.
  FixtureServer server(
      zelto::testkit::ServerOptions{.before = [&](const zelto::testkit::RecordedRequest& r) {
        if (r.path() != "/" || r.header("User-Agent").find("Chrome") == std::string::npos) return;
        if (++asked == 1 && group.load() > 0) ::kill(-group.load(), SIGUSR1);
      }});
  server.answer("/robots.txt", Answer::with_status(404));
  server.answer("/", Answer::html(linked("Home", {})));
  Chain c("skip-first");
  chrometest::JobOptions o;
  o.args = {"crawl", server.url("/"), "--rps", "100", "--max", "1", "--render", "all"};
  o.env = c.env;
  o.on_line = [&](const std::string&, pid_t pid) { group = pid; };
  auto r = chrometest::run_job(o);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_GE(asked.load(), 1);
  zelto::Json result = zelto::loads(r.lines.back().substr(7));
  EXPECT_EQ(result["render"], "skipped");
  const fs::path run = c.run_of(r);
  zelto::sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
  EXPECT_EQ(db.scalar("SELECT value FROM settings WHERE key='render'").as_text(),
            "skipped by the user: 0 of 1 HTML pages rendered");
  EXPECT_EQ(db.scalar("SELECT needs FROM checks_run WHERE check_id='IN-086'").as_text(),
            "raw + rendered HTML and the console (rendering in Chrome, asked for, was skipped by "
            "the user before its first page)");
  const std::string sites = c.sites();
  EXPECT_NE(sites.find("rendered 0 of its 1 page in Chrome, the rest skipped by the user"),
            std::string::npos)
      << sites;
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
  EXPECT_TRUE(r.has("rendering 2 HTML pages at 100 URL/s"));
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
  EXPECT_TRUE(r.has("rendering 0 HTML pages at 100 URL/s"));
  zelto::sql::Db db(c.run_of(r) / "crawl.sqlite");
  EXPECT_EQ(db.scalar("SELECT count(*) FROM rendered WHERE state='rendered'").as_int(), 3);
  EXPECT_EQ(
      db.scalar("SELECT count(*) FROM rendered WHERE audit LIKE '{\"v\":1,\"axe\":{%'").as_int(),
      3);
  EXPECT_EQ(db.scalar("SELECT count(*) FROM ledger_events WHERE state='rendered'").as_int(), 3);
}

}  // namespace

namespace {

zelto::Json result_of(const chrometest::Ran& r) {
  return zelto::loads(r.lines.back().substr(7));
}

std::string setting(const fs::path& run, const std::string& key) {
  zelto::sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
  auto row = db.query_one("SELECT value FROM settings WHERE key=?", {key});
  return row ? (*row)[0].as_text() : "";
}

long long count(const fs::path& run, const std::string& query) {
  zelto::sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
  return db.scalar(query).as_int();
}

// A home page and twelve pages it links.
void serve_twelve(FixtureServer& server) {
  std::vector<std::string> links;
  for (int i = 0; i < 12; ++i) {
    std::string p = "/p" + std::to_string(i);
    links.push_back(p);
    server.answer(p, Answer::html(linked("P" + std::to_string(i), {"/"})));
  }
  server.answer("/", Answer::html(linked("Home", links)));
  server.answer("/robots.txt", Answer::with_status(404));
}

// A stop during rendering ends the rendering with what it rendered, leaves
// the steps after it (here Lighthouse) to a resume, runs the checks on what
// is stored and keeps "rendering" as the crawl's stopped stage; the resume
// renders only the pages left, then runs Lighthouse and the checks.
TEST(RenderStep, AStopDuringRenderingIsKeptAndResumedThere) {
  FixtureServer server;
  serve_twelve(server);
  Chain c("stop");
  chrometest::JobOptions o;
  o.args = {"crawl", server.url("/"), "--rps", "100",          "--max",
            "20",    "--render",      "all",   "--lighthouse", "--lighthouse-pages=1"};
  o.env = c.env;
  bool sent = false;
  o.on_line = [&](const std::string& line, pid_t pid) {
    if (!sent && line.rfind("  rendered 1 of", 0) == 0) {
      sent = true;
      ::kill(-pid, SIGTERM);  // the window's "Stop and keep what was done"
    }
  };
  auto r = chrometest::run_job(o);
  ASSERT_TRUE(sent);
  ASSERT_EQ(r.status, 3) << r.err;
  const fs::path run = c.run_of(r);
  zelto::Json result = result_of(r);
  EXPECT_EQ(result["render"], "stopped") << result.dump();
  EXPECT_EQ(result["lighthouse"], "skipped") << result.dump();
  EXPECT_EQ(result["checks"], "done") << result.dump();
  EXPECT_EQ(result["stopped"], "by the user during Rendering in Chrome; Resume continues it")
      << result.dump();
  EXPECT_FALSE(r.has("STEP 3/5 Lighthouse")) << "no Lighthouse after the stop";
  EXPECT_TRUE(r.has("@SKIPPED\tLighthouse\tthe crawl was stopped during Rendering in Chrome"));
  EXPECT_TRUE(r.has("STEP 4/5 Checks"));
  EXPECT_EQ(setting(run, "stopped_stage"), "rendering");
  EXPECT_EQ(setting(run, "render").rfind("stopped: ", 0), 0u) << setting(run, "render");
  const long long rendered = count(run, "SELECT count(*) FROM rendered WHERE state='rendered'");
  ASSERT_LT(rendered, 13);
  EXPECT_EQ(count(run, "SELECT count(*) FROM sqlite_master WHERE name='lighthouse'"), 0)
      << "Lighthouse did not run";
  // Asked for and left unrun by the stop: the crawl keeps why, and the
  // Lighthouse checks say so, never that Lighthouse was off.
  EXPECT_EQ(setting(run, "lighthouse")
                .rfind("skipped: asked for, did not run: the crawl was "
                       "stopped before its Lighthouse step",
                       0),
            0u)
      << setting(run, "lighthouse");
  EXPECT_GT(count(run,
                  "SELECT count(*) FROM checks_run WHERE grp='lighthouse' AND state='cant' AND "
                  "needs LIKE 'Lighthouse (asked for, did not run:%Resume runs it)'"),
            0);
  EXPECT_EQ(count(run,
                  "SELECT count(*) FROM checks_run WHERE grp='lighthouse' AND needs LIKE "
                  "'%turn it on in Settings%'"),
            0);

  // The page answers at once now: the resume renders it.
  server.answer("/", Answer::html(linked("Home", {})));
  chrometest::JobOptions again;
  again.args = {"resume", run.filename().string()};
  again.env = c.env;
  auto resumed = chrometest::run_job(again);
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_TRUE(resumed.has("Resuming at the stage rendering"));
  EXPECT_TRUE(resumed.has("rendering " + std::to_string(13 - rendered) + " HTML pages at 100"))
      << "only the pages left are rendered";
  EXPECT_TRUE(resumed.has("STEP 3/5 Lighthouse"));
  EXPECT_EQ(setting(run, "lighthouse").find("did not run"), std::string::npos)
      << "the Lighthouse job's own word replaces it";
  EXPECT_EQ(result_of(resumed)["stopped"], nullptr);
  EXPECT_EQ(count(run, "SELECT count(*) FROM rendered WHERE state='rendered'"), 13);
  EXPECT_EQ(setting(run, "stopped_stage"), "");
}

// The crawl's entry in the run list, as the window and the terminal read
// it ("sites").
zelto::Json listed(const Chain& c, const fs::path& run) {
  chrometest::JobOptions o;
  o.args = {"sites"};
  o.env = c.env;
  auto r = chrometest::run_job(o);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string all;
  for (const auto& l : r.lines) all += l + "\n";
  for (const auto& site : zelto::loads(all))
    for (const auto& crawl : site["crawls"])
      if (crawl["run"] == run.filename().string()) return crawl;
  return nullptr;
}

// The Stop dialog's Skip during rendering (USR1 to the job), then a stop in
// the extra requests after it: the rendering is kept and listed as skipped
// by the user, with the pages it rendered of those it had to, never as a
// stop; the stop is the extra requests', and Resume goes on there.
TEST(RenderStep, ARenderingSkippedThenAStopLaterListsTheRenderingAsSkipped) {
  FixtureServer server;
  serve_twelve(server);
  // Each page answers the crawl at once and Chrome after a wait, so the
  // skip lands with pages still to render.
  Answer slow = Answer::html(linked("Slow", {"/"}));
  slow.delay = 1.5;
  for (int i = 0; i < 12; ++i) {
    const std::string p = "/p" + std::to_string(i);
    server.answer_sequence(p, {Answer::html(linked("P" + std::to_string(i), {"/"})), slow});
  }
  std::atomic<pid_t> group{0};
  std::atomic<bool> stopped{false};
  // The other host's robots.txt is asked only by the extra requests: the
  // stop comes as that step runs.
  FixtureServer other(zelto::testkit::ServerOptions{.before = [&](const auto&) {
    if (group && !stopped.exchange(true)) ::kill(-group, SIGTERM);
  }});
  Chain c("skip");
  chrometest::JobOptions o;
  o.args = {"crawl", server.url("/"),    "--rps",   "100",         "--max", "20", "--render",
            "all",   "--extra-requests", "--hosts", other.origin()};
  o.env = c.env;
  bool skipped = false;
  o.on_line = [&](const std::string& line, pid_t pid) {
    if (!skipped && line.rfind("  rendered 1 of", 0) == 0) {
      skipped = true;
      group = pid;
      ::kill(-pid, SIGUSR1);  // the Stop dialog's "Skip Rendering in Chrome"
    }
  };
  auto r = chrometest::run_job(o);
  ASSERT_TRUE(skipped);
  ASSERT_TRUE(stopped) << "the extra requests asked the other host nothing";
  ASSERT_EQ(r.status, 3) << r.err;
  const fs::path run = c.run_of(r);
  EXPECT_EQ(result_of(r)["render"], "skipped") << result_of(r).dump();
  EXPECT_EQ(setting(run, "stopped_stage"), "extra requests");
  const std::string said = setting(run, "render");
  EXPECT_EQ(said.rfind("skipped by the user: ", 0), 0u) << said;
  const long long rendered = count(run, "SELECT count(*) FROM rendered WHERE state='rendered'");
  ASSERT_LT(rendered, 13);

  const zelto::Json entry = listed(c, run);
  ASSERT_TRUE(entry.is_object());
  EXPECT_EQ(entry["state"], "stopped") << entry.dump();
  EXPECT_EQ(entry["stopped_stage"], "extra requests") << entry.dump();
  const zelto::Json step = entry["steps"]["render"];
  EXPECT_EQ(step["stopped"], false) << step.dump();
  EXPECT_EQ(step["skipped"], true) << step.dump();
  EXPECT_EQ(step["done"], rendered) << step.dump();
  EXPECT_EQ(step["of"], 13) << step.dump();
  EXPECT_EQ(entry["render"]["skipped"], true) << entry.dump();

  // The resume goes on at the extra requests and renders nothing again;
  // the crawl, complete, still says its rendering was skipped.
  // The page answers at once now: the resume renders it.
  server.answer("/", Answer::html(linked("Home", {})));
  chrometest::JobOptions again;
  again.args = {"resume", run.filename().string()};
  again.env = c.env;
  auto resumed = chrometest::run_job(again);
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_TRUE(resumed.has("Resuming at the stage extra requests"));
  EXPECT_FALSE(resumed.has("rendering ")) << "no page is rendered again";
  const zelto::Json done = listed(c, run);
  EXPECT_EQ(done["state"], "done") << done.dump();
  EXPECT_EQ(done["render"], (zelto::Json{{"done", rendered}, {"of", 13}, {"skipped", true}}))
      << done.dump();
}

// A pause ("Pause and resume later") during Lighthouse keeps the pages it
// measured and the stage, and leaves the checks to the resume; the resume
// measures only the pages of the sample not measured, then runs the checks.
TEST(RenderStep, AStopDuringLighthouseIsResumedWithThePagesNotMeasured) {
  FixtureServer server;
  serve_twelve(server);
  server.answer("/p0", Answer::html(linked("P0", {"/"}, "<table><tr><td>x</td></tr></table>")));
  server.answer("/p1", Answer::html(linked("P1", {"/"}, "<ol><li>a</li><li>b</li></ol>")));
  Chain c("lighthouse");
  chrometest::JobOptions o;
  o.args = {"crawl",        server.url("/"),       "--rps", "100", "--max", "20",
            "--lighthouse", "--lighthouse-pages=3"};
  o.env = c.env;
  bool sent = false;
  o.on_line = [&](const std::string& line, pid_t pid) {
    if (!sent && line.starts_with("  http") && line.find(": ok in ") != std::string::npos) {
      sent = true;
      // As the window's pause: the finish-later marker, then TERM.
      std::ofstream(c.dir / "data" / ("later-" + std::to_string(pid)));
      ::kill(-pid, SIGTERM);
    }
  };
  auto r = chrometest::run_job(o);
  if (r.has("@LIGHTHOUSE skipped")) GTEST_SKIP() << "Lighthouse does not run on this computer";
  ASSERT_TRUE(sent) << r.err;
  ASSERT_EQ(r.status, 3) << r.err;
  const fs::path run = c.run_of(r);
  EXPECT_EQ(result_of(r)["lighthouse"], "stopped");
  EXPECT_EQ(result_of(r)["checks"], "skipped") << "a pause leaves the checks to the resume";
  EXPECT_EQ(result_of(r)["stopped"],
            "by the user, to finish later during Lighthouse; Resume continues it");
  EXPECT_EQ(setting(run, "stopped_stage"), "Lighthouse");
  const long long measured = count(run, "SELECT count(*) FROM lighthouse WHERE state='ok'");
  ASSERT_GE(measured, 1);

  // The page answers at once now: the resume renders it.
  server.answer("/", Answer::html(linked("Home", {})));
  chrometest::JobOptions again;
  again.args = {"resume", run.filename().string()};
  again.env = c.env;
  auto resumed = chrometest::run_job(again);
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_TRUE(resumed.has("Resuming at the stage Lighthouse"));
  EXPECT_TRUE(resumed.has(std::to_string(measured) + " of the "));
  const long long sample = count(run, "SELECT count(*) FROM lighthouse");
  long long again_measured = 0;
  for (const auto& line : resumed.lines)
    if (line.starts_with("  http") && line.find(" in ") != std::string::npos) ++again_measured;
  EXPECT_EQ(again_measured, sample - measured) << "only the pages not measured";
  EXPECT_EQ(result_of(resumed)["checks"], "done");
  EXPECT_EQ(setting(run, "stopped_stage"), "");
}

// A Chrome UX Report that fails every read (a stand-in answering 500):
// Lighthouse measured its page, but the step's field data failed, so the
// job's result says it did only part of its work ("partial", never a plain
// "done"), its note says what failed, and the crawl keeps the sentence for
// its readers (the run list's lighthouse.field_failed).
TEST(RenderStep, AFailedFieldDataReadLeavesLighthousePartial) {
  FixtureServer server;
  server.answer("/", Answer::html(linked("Home", {"/a"})));
  server.answer("/a", Answer::html(linked("A", {"/"})));
  server.answer("/robots.txt", Answer::with_status(404));
  FixtureServer crux;
  crux.answer("/v1/records:queryRecord",
              Answer::with_status(500, R"({"error": {"code": 500, "message": "backend error"}})"));
  Chain c("crux");
  chrometest::JobOptions o;
  o.args = {"crawl",        server.url("/"),       "--rps", "100", "--max", "5",
            "--lighthouse", "--lighthouse-pages=1"};
  o.env = c.env;
  o.env["ZELTO_ENDPOINT_CRUX"] = crux.origin();
  o.env["ZELTO_CRUX_KEY"] = "test-key";
  auto r = chrometest::run_job(o);
  if (r.has("@LIGHTHOUSE skipped")) GTEST_SKIP() << "Lighthouse does not run on this computer";
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(crux.requests().empty()) << "the field data was asked for";
  const zelto::Json result = result_of(r);
  EXPECT_EQ(result["lighthouse"], "partial") << result.dump();
  EXPECT_TRUE(r.has("@NOTE\tcrux\tThe Chrome UX Report read failed for ")) << r.err;
  const std::string failed = setting(c.run_of(r), "crux_failed");
  EXPECT_EQ(failed.rfind("the Chrome UX Report read failed for ", 0), 0u) << failed;
  EXPECT_NE(failed.find("(the API answered 500)"), std::string::npos) << failed;

  // The client's files name the failure with the checks it left not
  // checkable: the run pack, the report and the diagnosis.
  const fs::path run = c.run_of(r);
  const fs::path out = c.dir / "files";
  auto made = [&](std::vector<std::string> args) {
    chrometest::JobOptions m;
    m.args = std::move(args);
    m.env = c.env;
    auto ran = chrometest::run_job(m);
    EXPECT_EQ(ran.status, 0) << ran.err;
    std::string all;
    for (const auto& l : ran.lines) all += l + "\n";
    return all;
  };
  made({"-m", "zelto_pack", run.string(), "--plain", "--out", (out / "pack").string()});
  ASSERT_EQ(std::system(("gzip -dc '" + (out / "pack" / "pack.json.gz").string() + "' > '" +
                         (out / "pack.json").string() + "'")
                            .c_str()),
            0);
  std::ifstream pack_in(out / "pack.json");
  const zelto::Json record = zelto::Json::parse(pack_in, nullptr, false);
  ASSERT_TRUE(record.contains("sources_failed")) << "the run pack names the failure";
  const zelto::Json& crux_failed = record["sources_failed"][0];
  EXPECT_EQ(crux_failed["name"], "Chrome UX Report") << record["sources_failed"].dump();
  EXPECT_EQ(crux_failed["said"], failed);
  EXPECT_FALSE(crux_failed["checks"].empty()) << crux_failed.dump();
  const std::string said =
      made({"-m", "zelto_report", run.string(), "--html", "--out", (out / "report").string()});
  std::string html;
  for (const auto& e : fs::directory_iterator(out / "report")) {
    std::ifstream in(e.path());
    html.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(html.find("<li>Chrome UX Report failed: the Chrome UX Report read failed for "),
            std::string::npos)
      << said;
  const zelto::Json diagnosis =
      zelto::Json::parse(made({"-m", "zelto_diagnose", run.string()}), nullptr, false);
  bool named = false;
  for (const auto& p : diagnosis["problems"])
    if (p["kind"] == "field_data" && !p["evidence"]["checks"].empty()) named = true;
  EXPECT_TRUE(named) << diagnosis.dump(1);
}

// One address's read failing of several is a failure all the same: the
// others answered (no data for a loopback site), the origin's did not.
TEST(RenderStep, AFieldDataReadThatFailedForOneAddressOfSeveralLeavesLighthousePartial) {
  FixtureServer server;
  server.answer("/", Answer::html(linked("Home", {"/a"})));
  server.answer("/a", Answer::html(linked("A", {"/"})));
  server.answer("/robots.txt", Answer::with_status(404));
  FixtureServer crux(zelto::testkit::ServerOptions{
      .respond = [](const zelto::testkit::RecordedRequest& r) -> std::optional<Answer> {
        if (r.body.find("\"origin\"") != std::string::npos)
          return Answer::with_status(500,
                                     R"({"error": {"code": 500, "message": "backend error"}})");
        return Answer::with_status(
            404, R"({"error": {"code": 404, "message": "chrome ux report data not found"}})");
      }});
  Chain c("crux-one");
  chrometest::JobOptions o;
  o.args = {"crawl",        server.url("/"),       "--rps", "100", "--max", "5",
            "--lighthouse", "--lighthouse-pages=1"};
  o.env = c.env;
  o.env["ZELTO_ENDPOINT_CRUX"] = crux.origin();
  o.env["ZELTO_CRUX_KEY"] = "test-key";
  auto r = chrometest::run_job(o);
  if (r.has("@LIGHTHOUSE skipped")) GTEST_SKIP() << "Lighthouse does not run on this computer";
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> asked;
  for (const auto& q : crux.requests()) asked.insert(q.body);
  ASSERT_GE(asked.size(), 2u) << "the origin and the measured page were asked for";
  EXPECT_EQ(result_of(r)["lighthouse"], "partial") << result_of(r).dump();
  const std::string failed = setting(c.run_of(r), "crux_failed");
  EXPECT_EQ(failed.rfind("the Chrome UX Report read failed for 1 of " +
                             std::to_string(asked.size()) + " addresses (the API answered 500)",
                         0),
            0u)
      << failed;
}

}  // namespace

namespace {

// On a computer without a browser the rendering and Lighthouse do no work:
// each says why in a note and the job's result says "not run", never
// "done".
TEST(RenderStep, WithoutABrowserRenderingAndLighthouseDoNotRun) {
  FixtureServer server;
  server.answer("/", Answer::html(linked("Home", {"/a"})));
  server.answer("/a", Answer::html(linked("A", {"/"})));
  server.answer("/robots.txt", Answer::with_status(404));
  Chain c("nobrowser");
  // A search path with node alone: the browser program starts, no browser.
  const fs::path bin = c.dir / "bin";
  fs::create_directories(bin);
  fs::create_symlink("/usr/bin/node", bin / "node");
  chrometest::JobOptions o;
  o.args = {"crawl", server.url("/"), "--rps", "100",          "--max",
            "5",     "--render",      "all",   "--lighthouse", "--lighthouse-pages=1"};
  o.env = c.env;
  o.env["PATH"] = bin.string();
  auto r = chrometest::run_job(o);
  ASSERT_EQ(r.status, 0) << r.err;
  zelto::Json result = zelto::loads(r.lines.back().substr(7));
  EXPECT_EQ(result["render"], "not run") << result.dump();
  EXPECT_EQ(result["lighthouse"], "not run") << result.dump();
  EXPECT_TRUE(r.has("@NOTE\trender\tRendering in Chrome did not run: ")) << r.err;
  EXPECT_TRUE(r.has("@NOTE\tlighthouse\tLighthouse measured no page: ")) << r.err;
}

}  // namespace

namespace {

// Another process holding a store open and idle, as the window does while
// it shows a crawl: Debian's sqlite3 reads the store once, then waits on
// its input. Ended by SIGKILL, so it copies nothing of the log itself.
class StoreReader {
 public:
  explicit StoreReader(const fs::path& db) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      ::execl("/usr/bin/sqlite3", "sqlite3", db.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    const std::string ask = "SELECT 'open', count(*) FROM sqlite_master;\n";
    if (::write(to_, ask.data(), ask.size()) != static_cast<ssize_t>(ask.size())) return;
    std::string said;
    char ch = 0;
    while (said.find('\n') == std::string::npos && ::read(out[0], &ch, 1) == 1) said += ch;
    ::close(out[0]);
    opened_ = said.starts_with("open|");
  }
  ~StoreReader() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (to_ >= 0) ::close(to_);
  }
  bool opened() const { return opened_; }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  bool opened_ = false;
};

}  // namespace

namespace {

// The render step asks the site at the crawl's own pace, whatever it is:
// a crawl at 2 URL/s renders at 2, not at the render job's own 3.
TEST(RenderStep, RendersAtTheCrawlsOwnSlowPace) {
  FixtureServer server;
  server.answer("/", Answer::html(linked("Home", {"/a", "/b"})));
  server.answer("/a", Answer::html(linked("A", {"/"})));
  server.answer("/b", Answer::html(linked("B", {"/"})));
  server.answer("/robots.txt", Answer::with_status(404));
  Chain c("slow");
  chrometest::JobOptions o;
  o.args = {"crawl", server.url("/"), "--rps", "2", "--max", "10", "--render", "all"};
  o.env = c.env;
  auto r = chrometest::run_job(o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.has("rendering 3 HTML pages at 2 URL/s")) << r.err;
  EXPECT_EQ(result_of(r)["render"], "done");
}

// A page the browser could not open (the site dropped it after the crawl
// fetched it) is given up on: the step's result is "partial", never "done",
// and its note says how many of how many pages and why.
TEST(RenderStep, APageGivenUpOnMakesTheStepPartialAndSaysSo) {
  FixtureServer server;
  server.answer("/", Answer::html(linked("Home", {"/a", "/b"})));
  server.answer("/a", Answer::html(linked("A", {"/"})));
  server.answer_sequence(
      "/b", {Answer::html(linked("B", {"/"})), Answer::dropped(zelto::testkit::Drop::Reset)});
  server.answer("/robots.txt", Answer::with_status(404));
  Chain c("gaveup");
  chrometest::JobOptions o;
  o.args = {"crawl", server.url("/"), "--rps", "100", "--max", "10", "--render", "all"};
  o.env = c.env;
  auto r = chrometest::run_job(o);
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path run = c.run_of(r);
  const long long lost = count(run,
                               "SELECT count(*) FROM rendered WHERE state IN "
                               "('render_error','render_timeout')");
  ASSERT_EQ(lost, 1) << r.err;
  EXPECT_EQ(result_of(r)["render"], "partial") << result_of(r).dump();
  EXPECT_TRUE(r.has("@NOTE\trender\tRendering in Chrome gave up on 1 of 3 pages (1 ")) << r.err;
  EXPECT_TRUE(r.has("STEP 3/4 Checks"));
}

// A reader that holds the store open from the crawl on (the window showing
// the crawl) keeps it in its write-ahead log, so the render step writes
// there: the log is copied into the file as the step ends, so a kill of the
// whole job right after it and a lost -wal still leave every rendered row
// in the file.
TEST(RenderStep, AKillAfterRenderingWhileAReaderHoldsTheStoreKeepsTheRenderedRows) {
  FixtureServer server;
  server.answer("/", Answer::html(linked("Home", {"/a", "/b"})));
  server.answer("/a", Answer::html(linked("A", {"/"})));
  server.answer("/b", Answer::html(linked("B", {"/"})));
  server.answer("/robots.txt", Answer::with_status(404));
  Chain c("held");
  chrometest::JobOptions o;
  o.args = {"crawl", server.url("/"), "--rps", "100", "--max", "10", "--render", "all"};
  o.env = c.env;
  fs::path run;
  std::unique_ptr<StoreReader> reader;
  bool killed = false;
  o.on_line = [&](const std::string& line, pid_t pid) {
    if (run.empty() && line.starts_with("@RUN ")) run = c.dir / "runs" / line.substr(5);
    if (!reader && line.starts_with("@URL\t") && !run.empty())
      reader = std::make_unique<StoreReader>(run / "crawl.sqlite");
    if (!killed && line.starts_with("STEP 3/4 Checks")) {
      killed = true;
      ::kill(-pid, SIGKILL);
    }
  };
  auto r = chrometest::run_job(o);
  ASSERT_TRUE(killed) << r.err;
  ASSERT_TRUE(reader && reader->opened()) << "the reader held the store from the crawl on";
  reader.reset();  // killed, as a window that crashed: no checkpoint of its own
  fs::remove(run / "crawl.sqlite-wal");
  fs::remove(run / "crawl.sqlite-shm");
  EXPECT_EQ(count(run, "SELECT count(*) FROM rendered WHERE state='rendered'"), 3);
}

}  // namespace
