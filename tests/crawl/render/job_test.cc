// The render job end to end in Debian's chromium: its lines, its rows and
// stored bodies, the pages that never settle, navigate away or stall, its
// refusals, its skips, and a stop part way that a second run finishes.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <set>

#include "core/digest.h"
#include "core/sqlite.h"
#include "fixture_server.h"
#include "render_site.h"

namespace {

using namespace rendertest;
using zelto::testkit::Answer;
using zelto::testkit::FixtureServer;

// The inline data: icon keeps the browser from asking for /favicon.ico, so a plain page makes
// exactly one request, and the thirty-page test relies on that when it expects same to be 1. The
// text of extra goes in unescaped, which lets callers add scripts.
std::string page(const std::string& title, const std::string& extra = "") {
  return "<!doctype html><html lang=\"en\"><head><title>" + title +
         "</title><link rel=\"icon\" href=\"data:,\"></head><body><main><h1>" + title +
         "</h1><p>Text of " + title + ".</p>" + extra + "</main></body></html>";
}

// 27 plain pages and three that misbehave.
struct Site {
  FixtureServer server;
  std::vector<std::string> urls;
  Site() {
    for (int i = 0; i < 27; ++i) {
      std::string path = "/p" + std::to_string(i) + ".html";
      server.answer(path, Answer::html(page("Page " + std::to_string(i))));
      urls.push_back(server.url(path));
    }
    // Changes its document every 50 ms, for ever.
    server.answer("/busy.html",
                  Answer::html(page("Busy",
                                    "<div id=t></div><script>let k=0;setInterval(()=>{"
                                    "document.getElementById('t').textContent=k++},50)"
                                    "</script>")));
    // Keeps changing, then goes to another page while the job waits for it to settle.
    server.answer("/away.html",
                  Answer::html(page("Away",
                                    "<div id=t></div><script>let k=0;setInterval(()=>{"
                                    "document.getElementById('t').textContent=k++},50);"
                                    "addEventListener('load',()=>setTimeout(()=>"
                                    "location.replace('/p0.html'),1100))</script>")));
    // Its script never answers: nothing moves before the load event.
    server.answer("/stall.html", Answer::html(page("Stall", "<script src=\"/hang.js\"></script>")));
    // A plain script tag holds back both the parser and the load event until its answer arrives.
    // The delay must outlast the --timeout 1 the test passes, or /stall.html would load and be
    // rendered.
    Answer hang = Answer::with_status(200, "1");
    hang.delay = 30;
    server.answer("/hang.js", hang);
    // These three come after the 27 plain pages and bring the list to the 30 addresses the test
    // counts.
    for (const char* p : {"/busy.html", "/away.html", "/stall.html"}) urls.push_back(server.url(p));
  }
};

TEST(RenderJob, ThirtyPagesGiveTheirLinesRowsAndBodies) {
  Site site;
  fs::path run = make_run("thirty", site.server.url("/"), site.urls);
  // The values fit the odd pages. /busy.html changes every 50 ms, so it cannot be quiet for the
  // one second of --settle. /away.html leaves 1100 ms after its load event, which has to fall
  // while the job still waits for quiet; a much shorter --settle could end the wait before the
  // page moves.
  auto r = render(
      run, {"--rps", "50", "--workers", "3", "--timeout", "1", "--settle", "1", "--no-audit"});
  ASSERT_EQ(r.status, 0) << r.err;
  // One opening line, 30 progress lines and the closing summary make 32. Further lines are
  // tolerated.
  ASSERT_GE(r.lines.size(), 32u);
  EXPECT_EQ(r.lines.front(), "rendering 30 HTML pages at 50 URL/s");
  auto progress = r.starting("  rendered ");
  ASSERT_EQ(progress.size(), 30u);
  // The numbers run from 1 to 30 without gaps although three workers finish pages in any order.
  // The page that times out is counted too, so there are 30 progress lines but only 29 rendered
  // pages.
  for (int k = 0; k < 30; ++k)
    EXPECT_EQ(progress[k], "  rendered " + std::to_string(k + 1) + " of 30 HTML pages");
  // Only the text before and after the average time is compared, as the time itself differs from
  // run to run.
  EXPECT_EQ(r.lines.back().rfind("{'rendered': 29, 'avg_ms': ", 0), 0u) << r.lines.back();
  EXPECT_NE(r.lines.back().find("'states': {'render_timeout': 1, 'rendered': 29}}"),
            std::string::npos)
      << r.lines.back();

  auto stored = rows(run);
  ASSERT_EQ(stored.size(), 30u);
  fs::path tmp = run.parent_path() / "body.zst";
  for (const auto& [url, row] : stored) {
    // The stalled page has no body to decompress; its empty fields are checked further down.
    if (row.state != "rendered") continue;
    ASSERT_TRUE(row.body) << url;
    // The temporary stream is closed at the end of this statement, so the whole frame is on disk
    // before zstd reads it. Each row overwrites the same file.
    std::ofstream(tmp, std::ios::binary) << *row.body;
    // The stored frame, decompressed by the zstd tool, hashes to body_hash.
    std::string sum = shell("zstd -dc '" + tmp.string() + "' | sha1sum");
    // sha1sum prints 40 hex digits and then a file name, so only the first 40 characters are the
    // hash.
    EXPECT_EQ(sum.substr(0, 40), row.body_hash) << url;
  }
  const Row& plain = stored.at(site.server.url("/p3.html"));
  EXPECT_EQ(plain.wait_mode.rfind("networkidle+quiet(", 0), 0u) << plain.wait_mode;
  EXPECT_EQ(plain.final_url, plain.url);
  EXPECT_EQ(plain.same, 1);  // the page itself; its icon is inline
  EXPECT_EQ(plain.ext_resources, "[]");
  EXPECT_FALSE(plain.audit.has_value());

  const Row& busy = stored.at(site.server.url("/busy.html"));
  EXPECT_EQ(busy.state, "rendered");
  // Running out of quiet time is not a failure: the page is still stored as rendered, and
  // wait_mode carries the note.
  EXPECT_NE(busy.wait_mode.find("+never quiet (1000 ms)"), std::string::npos) << busy.wait_mode;

  // The row stays under the address that was asked for, and only final_url shows where the browser
  // ended up. /p0.html has its own row as well, so the count of 30 is unaffected.
  const Row& away = stored.at(site.server.url("/away.html"));
  EXPECT_EQ(away.state, "rendered") << away.wait_mode;
  EXPECT_NE(away.wait_mode.find("+redirected"), std::string::npos) << away.wait_mode;
  EXPECT_EQ(away.final_url, site.server.url("/p0.html"));

  const Row& stall = stored.at(site.server.url("/stall.html"));
  EXPECT_EQ(stall.state, "render_timeout");
  // For a page that failed, wait_mode holds the error text in place of a description of the wait,
  // and the ledger repeats it as the reason.
  EXPECT_EQ(stall.wait_mode,
            "networkidle: TimeoutError: no response or request for 1 s before the load event");
  EXPECT_EQ(stall.body_hash, "");
  EXPECT_FALSE(stall.body.has_value());

  EXPECT_EQ(setting(run, "render"), "all");
  EXPECT_EQ(setting(run, "audit"), "no");
  zelto::sql::Db db(run / "crawl.sqlite");
  // Each page leaves one ledger event, whether it was rendered or timed out.
  EXPECT_EQ(db.scalar("SELECT count(*) FROM ledger_events").as_int(), 30);
  EXPECT_EQ(db.scalar("SELECT reason FROM ledger_events WHERE url=?", {stall.url}).as_text(),
            stall.wait_mode);
}

TEST(RenderJob, RefusesValuesItCannotWorkWithBeforeAnythingStarts) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--workers", "0"}, "--workers must be 1 or more"},
      {{"--rps", "0"}, "--rps must be above 0"},
      {{"--rps", "-1"}, "--rps must be above 0"},
      {{"--sample", "-1"}, "--sample must be 0"},
      {{"--timeout", "2.5"}, "invalid int value"},
      {{"--bogus"}, "unrecognized arguments"},
  };
  // No server is started for this address, since each case has to be refused before a page is
  // requested. All cases share the run folder, so the one database check after the loop covers
  // them together.
  fs::path run = make_run("refuse", "http://127.0.0.1:9/", {"http://127.0.0.1:9/a"});
  for (const auto& c : cases) {
    auto r = render(run, c.args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(r.lines.empty()) << c.says;
  }
  // Nothing was opened: the crawl database has no rendered table yet.
  zelto::sql::Db db(run / "crawl.sqlite");
  // make_run does not create the rendered table, so finding it here would mean that a refused job
  // had gone on to open its storage.
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE name='rendered'").as_int(), 0);
}

TEST(RenderJob, SkipsWithAReasonWithoutAutomationOrBrowser) {
  fs::path run = make_run("skip", "http://127.0.0.1:9/", {"http://127.0.0.1:9/a"});
  fs::path empty = run.parent_path() / "empty-bin";
  fs::path only_node = run.parent_path() / "node-bin";
  fs::create_directories(empty);
  fs::create_directories(only_node);
  // create_symlink throws when the link is already there, hence the test first. The output of
  // command -v ends in a newline, which must be cut off or the link would point to a path that
  // does not exist.
  if (!fs::exists(only_node / "node"))
    fs::create_symlink(shell("command -v node").substr(0, shell("command -v node").find('\n')),
                       only_node / "node");
  struct Case {
    fs::path path;
    const char* line;
  };
  const Case cases[] = {
      {empty,
       "@RENDER skipped: browser automation (playwright-core) is not part of this build, so "
       "pages were not rendered"},
      {only_node,
       "@RENDER skipped: Google Chrome or Chromium could not be started on this computer (is it "
       "installed?), so pages were not rendered: browserType.launch: "},
  };
  for (const auto& c : cases) {
    // PATH is replaced here, not extended: the first case finds no programs at all, the second
    // finds node but no browser. That separates the two reasons for skipping.
    auto r = render(run, {"--no-audit"}, {{"PATH", c.path.string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    auto skipped = r.starting("@RENDER skipped: ");
    ASSERT_EQ(skipped.size(), 1u) << r.err;
    // A prefix is compared because the second message goes on with the browser launcher's own
    // error text.
    EXPECT_EQ(skipped[0].rfind(c.line, 0), 0u) << skipped[0];
    // Dropping the 8 characters of "@RENDER " leaves "skipped: " and the reason, which is what the
    // settings table keeps.
    EXPECT_EQ(setting(run, "render"), skipped[0].substr(8));
    EXPECT_FALSE(r.has("{'rendered'"));
  }
}

TEST(RenderJob, TermKeepsWhatWasRenderedAndASecondRunRendersTheRest) {
  FixtureServer server;
  std::vector<std::string> urls;
  for (int i = 0; i < 12; ++i) {
    std::string path = "/s" + std::to_string(i) + ".html";
    server.answer(path, Answer::html(page("Slow " + std::to_string(i))));
    urls.push_back(server.url(path));
  }
  fs::path run = make_run("stop", server.url("/"), urls);
  int group = 0;
  bool sent = false;
  // At 2 pages a second, 12 pages take several seconds, so most are still waiting when the signal
  // is sent after the second one.
  auto r = render(run, {"--rps", "2", "--no-audit", "--settle", "0.5"}, {},
                  [&](const std::string& line, pid_t pid) {
                    // The browser's process group has to be looked up while the job is alive;
                    // afterwards there is no process to find it from. The space after the 1 keeps
                    // "rendered 10" to "rendered 12" from matching.
                    if (!group && line.rfind("  rendered 1 ", 0) == 0)
                      group = chrometest::browser_group(pid);
                    if (!sent && line.rfind("  rendered 2 ", 0) == 0) {
                      sent = true;
                      ::kill(pid, SIGTERM);
                    }
                  });
  ASSERT_TRUE(sent);
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(r.lines.empty());
  const std::string& last = r.lines.back();
  ASSERT_EQ(last.rfind("  stopped: ", 0), 0u) << last;
  // The setting is the stop line without its two leading spaces.
  EXPECT_EQ(setting(run, "render"), last.substr(2));
  EXPECT_FALSE(r.has("{'rendered'"));
  ASSERT_NE(group, 0);
  EXPECT_TRUE(chrometest::group_members(group).empty()) << "the browser outlived the job";

  std::size_t done = 0;
  for (const auto& [u, row] : rows(run)) done += row.state == "rendered";
  // Pages already under way may still finish after the signal, so two is a minimum. The stop line
  // must then agree with the number of rendered rows in the database.
  EXPECT_GE(done, 2u);
  EXPECT_EQ(last, "  stopped: " + std::to_string(done) + " of 12 HTML pages rendered");
  auto again = render(run, {"--rps", "100", "--no-audit", "--settle", "0", "--workers", "4"});
  ASSERT_EQ(again.status, 0) << again.err;
  // With 3 pages done, for example, the second run must announce 9. Pages already rendered are not
  // taken again.
  EXPECT_EQ(again.lines.front(),
            "rendering " + std::to_string(12 - done) + " HTML pages at 100 URL/s");
  EXPECT_EQ(rows(run).size(), 12u);
}

}  // namespace

namespace {

TEST(RenderJob, SelectsAllAListOrASampleAndKeepsListOrderWithOneWorker) {
  FixtureServer server;
  std::vector<std::string> urls;
  for (int i = 0; i < 3; ++i) {
    std::string path = "/q" + std::to_string(i) + ".html";
    server.answer(path, Answer::html(page("Q" + std::to_string(i))));
    urls.push_back(server.url(path));
  }
  struct Case {
    const char* why;
    std::vector<std::string> args;
    std::vector<std::string> order;  // the pages in render order; empty: any two
    const char* setting;
  };
  // The third address comes before the first, so the result shows that the list's own order is
  // kept and not the address order. The blank line and the one with only a space and a tab must
  // not count as pages.
  fs::path list = chrometest::scratch("render-select-list") / "urls.txt";
  std::ofstream(list) << "  " << urls[2] << "  \n\n" << urls[0] << "\n \t\n";
  const Case cases[] = {
      {"every HTML page, in address order", {}, urls, "all"},
      {"a sample of two", {"--sample", "2"}, {}, "sample of 2"},
      {"a sample larger than the crawl takes every page", {"--sample", "50"}, urls, "sample of 50"},
      {"a list file, trimmed, blank lines left out",
       {"--urls", list.string()},
       {urls[2], urls[0]},
       "list"},
  };
  for (const auto& c : cases) {
    fs::path run = make_run("select", server.url("/"), urls);
    std::vector<std::string> args = {"--rps", "100",       "--no-audit", "--settle",
                                     "0",     "--workers", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = render(run, args);
    ASSERT_EQ(r.status, 0) << c.why << r.err;
    // An empty order marks the sample of two, where the choice of pages is left open and just
    // their number is checked.
    std::size_t pages = c.order.empty() ? 2 : c.order.size();
    EXPECT_EQ(r.lines.front(), "rendering " + std::to_string(pages) + " HTML pages at 100 URL/s")
        << c.why;
    EXPECT_EQ(setting(run, "render"), c.setting) << c.why;
    zelto::sql::Db db(run / "crawl.sqlite");
    std::vector<std::string> order;
    // Row ids grow as events are inserted, so this gives the order in which the pages were
    // finished.
    for (const auto& row : db.query("SELECT url FROM ledger_events ORDER BY rowid"))
      order.push_back(row[0].as_text());
    ASSERT_EQ(order.size(), pages) << c.why;
    // With one worker the pages render strictly in list order.
    if (!c.order.empty()) {
      EXPECT_EQ(order, c.order) << c.why;
    }
  }
}

}  // namespace
