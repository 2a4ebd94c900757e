// Crawls through Chrome (--chrome) with Debian's Chromium against loopback
// sites: a challenge that passes by itself, one that needs a person, a
// static page compared with the plain HTTP fetch, and the job stopped and
// continued by the shell.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "challenge_site.h"
#include "chrome_job.h"
#include "core/http.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "crawl/crawler/net/chrome_fetcher.h"
#include "crawl/crawler/net/fetcher.h"
#include "fixture_server.h"

namespace {

namespace fs = std::filesystem;
using chrometest::JobOptions;
using chrometest::Ran;
using chrometest::run_job;
using zelto::Json;
using zelto::testkit::Answer;
using zelto::testkit::ChallengeSite;
using zelto::testkit::FixtureServer;

std::string setting(const fs::path& out, const std::string& key) {
  zelto::sql::Db db(out / "crawl.sqlite");
  auto row = db.query_one("SELECT value FROM settings WHERE key=?", {key});
  return row ? (*row)[0].as_text() : "";
}

// "@URL" lines by their address (field 6), with their status (field 1).
std::map<std::string, std::string> fetched(const Ran& r) {
  std::map<std::string, std::string> out;
  for (const auto& l : r.starting("@URL\t")) {
    std::vector<std::string> f;
    std::size_t from = 0;
    while (true) {
      auto tab = l.find('\t', from);
      f.push_back(l.substr(from, tab == std::string::npos ? tab : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    if (f.size() > 6) out[f[6]] = f[1];
  }
  return out;
}

Json block_of(const Ran& r) {
  auto b = r.starting("@BLOCK\t");
  return b.empty() ? Json() : zelto::loads(b[0].substr(7));
}

std::string dump(const Ran& r) {
  std::string s;
  for (const auto& l : r.lines)
    if (l.rfind("@Q", 0) != 0 && l.rfind("@GROW", 0) != 0 && l.rfind("@ACCT", 0) != 0)
      s += l + "\n";
  return s + r.err;
}

TEST(CrawlChrome, AJsChallengeBlocksTheHttpCrawlAndPassesInChrome) {
  ChallengeSite site(ChallengeSite::Kind::Js);
  fs::path dir = chrometest::scratch("js");
  Ran http =
      run_job({.args = {"-m", "zelto_crawl", site.url("/"), (dir / "http").string(), "--rps", "50"},
               .env = {{"ZELTO_REFUSALS", "2"}}});
  EXPECT_EQ(http.status, 1) << dump(http);
  EXPECT_FALSE(block_of(http).is_null()) << dump(http);

  const int challenged_before = site.challenged();
  Ran chrome = run_job({.args = {"-m", "zelto_crawl", site.url("/"), (dir / "chrome").string(),
                                 "--rps", "50", "--chrome"},
                        .display = true});
  EXPECT_EQ(chrome.status, 0) << dump(chrome);
  auto got = fetched(chrome);
  for (const char* path : {"/", "/a", "/b"}) EXPECT_EQ(got[site.url(path)], "200") << dump(chrome);
  EXPECT_FALSE(chrome.has("@HUMAN")) << dump(chrome);
  EXPECT_GT(site.challenged(), challenged_before);  // the browser met the challenge and passed it
  EXPECT_FALSE(chrome.has("@BLOCK")) << dump(chrome);
  EXPECT_EQ(setting(dir / "chrome", "fetch"), "chrome");
}

// A verification that needs a person, with and without one and a screen.
TEST(CrawlChrome, AnInteractiveChallengeAsksAPersonOrEndsNotVerified) {
  struct Case {
    const char* name;
    bool display;
    char act;  // on @HUMAN: 's' solves, 't' stops the crawl, '-' does nothing
    int wait;  // ZELTO_PERSON_WAIT_S: short where it runs out, long where it must not
    int status;
    const char* end;   // the @HUMAN-END word; "" when nobody is asked
    const char* code;  // the @BLOCK code; "" when the crawl is not blocked
  } cases[] = {
      {"solved", true, 's', 60, 0, "solved", ""},
      {"stopped by the user", true, 't', 60, 0, "skipped", ""},
      {"timeout", true, '-', 3, 1, "timeout", "not_verified"},
      {"no display", false, '-', 3, 1, "", "not_verified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChallengeSite site(ChallengeSite::Kind::Interactive);
    fs::path out = chrometest::scratch(std::string("human-") + c.name) / "run";
    JobOptions o{
        .args = {"-m", "zelto_crawl", site.url("/"), out.string(), "--rps", "50", "--chrome"},
        .env = {{"ZELTO_CHALLENGE_WAIT_MS", "500"},
                {"ZELTO_PERSON_WAIT_S", std::to_string(c.wait)}},
        .display = c.display};
    o.on_line = [&](const std::string& line, pid_t group) {
      if (line.rfind("@HUMAN\t", 0) != 0) return;
      if (c.act == 's') site.solve();
      if (c.act == 't') {
        int engine = chrometest::child_named(group, "bridge");
        if (engine > 0) ::kill(engine, SIGTERM);
      }
    };
    Ran r = run_job(o);
    EXPECT_EQ(r.status, c.status) << dump(r);
    auto human = r.starting("@HUMAN\t");
    auto ends = r.starting("@HUMAN-END\t");
    if (*c.end) {
      ASSERT_EQ(human.size(), 1u) << dump(r);
      Json h = zelto::loads(human[0].substr(7));
      EXPECT_EQ(h["host"], "127.0.0.1");
      EXPECT_EQ(h["wait"], c.wait);
      ASSERT_EQ(ends.size(), 1u) << dump(r);
      EXPECT_EQ(ends[0], std::string("@HUMAN-END\t") + c.end);
    } else {
      EXPECT_TRUE(human.empty()) << dump(r);
      EXPECT_TRUE(ends.empty()) << dump(r);
    }
    Json b = block_of(r);
    if (*c.code) {
      ASSERT_FALSE(b.is_null()) << dump(r);
      EXPECT_EQ(b["code"], c.code);
      EXPECT_FALSE(b["evidence"].get<std::string>().empty());
    } else {
      EXPECT_TRUE(b.is_null()) << dump(r);
    }
    if (c.act == 's') {
      EXPECT_EQ(fetched(r)[site.url("/b")], "200") << dump(r);
    }
    if (c.act == 't') {
      EXPECT_NE(setting(out, "stopped"), "") << dump(r);
    }
  }
}

TEST(CrawlChrome, WithoutADisplayTheReasonIsSaid) {
  ChallengeSite site(ChallengeSite::Kind::Interactive);
  fs::path out = chrometest::scratch("no-display") / "run";
  Ran r = run_job(
      {.args = {"-m", "zelto_crawl", site.url("/"), out.string(), "--rps", "50", "--chrome"},
       .env = {{"ZELTO_CHALLENGE_WAIT_MS", "300"}}});
  Json b = block_of(r);
  ASSERT_FALSE(b.is_null()) << dump(r);
  EXPECT_NE(b["evidence"].get<std::string>().find("no display"), std::string::npos) << b.dump();
  EXPECT_EQ(zelto::loads(setting(out, "access"))["code"], "not_verified");
}

TEST(CrawlChrome, NoBrowserOnThisComputerEndsTheCrawlAsNoChrome) {
  FixtureServer server;
  server.answer("/robots.txt", Answer::with_status(404));
  server.answer("/", Answer::html("<title>Home</title>"));
  fs::path out = chrometest::scratch("no-chrome") / "run";
  Ran r = run_job({.args = {"-m", "zelto_crawl", server.url("/"), out.string(), "--chrome"},
                   .env = {{"PATH", "/nonexistent"}, {"HOME", out.parent_path().string()}}});
  EXPECT_EQ(r.status, 1) << dump(r);
  Json b = block_of(r);
  ASSERT_FALSE(b.is_null()) << dump(r);
  EXPECT_EQ(b["code"], "no_chrome");
  EXPECT_EQ(b["evidence"], "neither Google Chrome nor Chromium is installed on this computer");
  EXPECT_TRUE(fetched(r).empty()) << dump(r);  // nothing went over HTTP instead
}

// The browser fetcher gives what the HTTP client gives for plain answers.
TEST(CrawlChrome, AStaticPageThroughChromeMatchesTheHttpClient) {
  FixtureServer server;
  struct Case {
    const char* path;
    Answer answer;
  } cases[] = {
      {"/page", Answer::html("<!doctype html><title>Plain</title><p>Hello</p>")},
      {"/latin", Answer::with_status(200, "<p>caf\xE9</p>")
                     .header("Content-Type", "text/html; charset=iso-8859-1")},
      {"/gone", Answer::html("<title>Gone</title>", 410)},
      {"/packed",
       [] {
         Answer a = Answer::html("<title>Packed</title>" + std::string(2000, 'x'));
         a.gzip = true;
         return a;
       }()},
  };
  for (auto& c : cases) server.answer(c.path, c.answer);
  server.answer("/robots.txt", Answer::with_status(404));
  zelto::crawl::ChromeFetcher chrome(50, 20, "127.0.0.1", "ZeltoBot/0.1.0 Chrome");
  chrome.start();
  zelto::http::CurlClient http;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    zelto::http::Response want = http.get(server.url(c.path));
    zelto::crawl::Fetched got = chrome.get(server.url(c.path));
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.body, want.body);
    EXPECT_EQ(got.headers.get("Content-Type"), want.headers.get("Content-Type"));
  }
  // A redirect is the answer itself, as over HTTP.
  server.answer("/old", Answer::redirect("/page", 301));
  zelto::crawl::Fetched moved = chrome.get(server.url("/old"));
  EXPECT_EQ(moved.status, 301);
  EXPECT_EQ(moved.redirect_to, server.url("/page"));
  chrome.close();
}

// kill -STOP of the job's group freezes the browser too; CONT resumes it;
// USR1 leaves it alone; after TERM nothing of it is left.
TEST(CrawlChrome, StopAndContinueFollowTheJob) {
  std::mutex mutex;
  std::condition_variable cv;
  bool held = false, release = false;
  zelto::testkit::ServerOptions so;
  so.before = [&](const zelto::testkit::RecordedRequest& r) {
    if (r.path() != "/slow") return;
    std::unique_lock lock(mutex);
    held = true;
    cv.notify_all();
    cv.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
  };
  FixtureServer server(so);
  server.answer("/robots.txt", Answer::with_status(404));
  server.answer("/", Answer::html("<title>Home</title><a href='/slow'>slow</a>"));
  server.answer("/slow", Answer::html("<title>Slow</title>"));
  fs::path out = chrometest::scratch("stop") / "run";
  std::vector<int> pids;
  std::string failure;
  auto all_in = [&](bool stopped) {
    for (int i = 0; i < 20; ++i) {
      bool ok = true;
      for (int p : pids) ok = ok && ((chrometest::state_of(p) == 'T') == stopped);
      if (ok) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  JobOptions o{
      .args = {"-m", "zelto_crawl", server.url("/"), out.string(), "--rps", "50", "--chrome"}};
  o.on_line = [&](const std::string& line, pid_t group) {
    if (line.rfind("@URL\t200", 0) != 0 || !pids.empty()) return;
    {
      std::unique_lock lock(mutex);
      cv.wait_for(lock, std::chrono::seconds(10), [&] { return held; });
    }
    int browser = chrometest::browser_group(group);
    pids = chrometest::group_members(browser);
    if (pids.empty()) failure = "no browser process was found";
    ::kill(-group, SIGSTOP);
    if (!all_in(true)) failure += " the browser did not stop within a second;";
    ::kill(-group, SIGCONT);
    if (!all_in(false)) failure += " the browser did not continue within a second;";
    // The job's "next phase" signal is the engine's alone: it would end a
    // child that shared the job's group.
    ::kill(-group, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int p : pids)
      if (chrometest::state_of(p) == 0) failure += " a browser process ended on USR1;";
    {
      std::lock_guard lock(mutex);
      release = true;
    }
    cv.notify_all();
    ::kill(-group, SIGTERM);
  };
  Ran r = run_job(o);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  EXPECT_EQ(failure, "") << dump(r);
  ASSERT_FALSE(pids.empty()) << dump(r);
  EXPECT_EQ(r.status, 0) << dump(r);
  EXPECT_FALSE(r.has("@BLOCK")) << dump(r);
  bool gone = false;
  for (int i = 0; i < 60 && !gone; ++i) {
    gone = true;
    for (int p : pids) {
      char s = chrometest::state_of(p);
      gone = gone && (s == 0 || s == 'Z');
    }
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(gone) << "a browser process outlived the job";
}

}  // namespace
