// A resume goes on as its crawl was set up: the same user agent (a custom
// one's text too), the same fetching through Chrome and the same URL limit,
// unless its changes name another value ("chrome": false included); and a
// resumed crawl is compared with the crawl before it, not with a later one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "core/sqlite.h"
#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Reply = testkit::Answer;

constexpr const char* PAGES[] = {"/p1", "/p2", "/p3", "/p4", "/p5", "/p6"};

Json result_of(const Answer& a) {
  auto at = a.out.rfind("RESULT ");
  return at == std::string::npos ? Json() : Json::parse(a.out.substr(at + 7));
}

std::string setting(const Engine& engine, const std::string& run, const std::string& key) {
  sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
  auto row = db.query_one("SELECT value FROM settings WHERE key=?", {key});
  return row ? (*row)[0].as_text() : "";
}

long long pages_fetched(const Engine& engine, const std::string& run) {
  sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
  return db.scalar("SELECT count(*) FROM urls WHERE kind='html' AND state='fetched'").as_int();
}

class ResumeSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string links;
    for (const char* p : PAGES) links += std::string("<a href='") + p + "'>" + p + "</a>";
    server.answer("/", Reply::html("<title>Home</title>" + links));
    // The pages answer slowly, so a stop after the start page finds them
    // still to fetch.
    Reply page = Reply::html("<title>Page</title><p>page</p>");
    page.delay = 0.5;
    for (const char* p : PAGES) server.answer(p, page);
  }

  // A crawl stopped by the user once its first page is in, as the window's
  // Stop does; its run folder's name.
  std::string stopped_crawl(const Words& options) {
    Words words = {"crawl", server.url("/"), "--rps=4"};
    words.insert(words.end(), options.begin(), options.end());
    auto job = engine.start(words);
    EXPECT_TRUE(job->wait_prefix("@URL\t200", 60s)) << "the first page was fetched";
    Answer a = job->stop();
    EXPECT_EQ(a.status, 3) << a.out << a.err;
    return result_of(a).value("run", std::string());
  }

  // The User-Agent texts the site saw for its pages (not robots.txt or
  // the probes of well-known files); `only_links`: for the linked pages
  // alone, leaving out the start address (which a new crawl also probes
  // without Chrome).
  std::set<std::string> page_agents(bool only_links = false) const {
    std::set<std::string> out;
    for (const auto& r : server.requests()) {
      const std::string path = r.path();
      if ((path == "/" && !only_links) || path.starts_with("/p"))
        out.insert(r.header("User-Agent"));
    }
    return out;
  }

  testkit::FixtureServer server;
  Engine engine;
};

// The first part's agent and the resumed requests' are one, for a known
// agent and for a custom text, and the crawl's settings keep saying so.
TEST_F(ResumeSetup, APlainResumeKeepsTheUserAgent) {
  const std::vector<Words> cases = {
      {"--agent=googlebot"},
      {"--agent=custom", "--ua=TeaShopChecker/2.0 (+https://tea.example/bot)"},
  };
  for (const Words& options : cases) {
    SCOPED_TRACE(options[0]);
    server.clear_requests();
    const std::string run = stopped_crawl(options);
    ASSERT_FALSE(run.empty());
    const std::set<std::string> first = page_agents();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first.begin()->find("ZeltoBot"), std::string::npos) << *first.begin();
    const std::string stored = setting(engine, run, "user_agent");

    server.clear_requests();
    Answer resumed = engine.run({"resume", run});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_GT(pages_fetched(engine, run), 1) << "the resume fetched the rest";
    EXPECT_EQ(page_agents(), first);
    EXPECT_EQ(setting(engine, run, "user_agent"), stored);
    EXPECT_EQ(setting(engine, run, "agent"), options[0].substr(8));
  }
}

// An agent the changes name wins, and a later plain resume keeps it.
TEST_F(ResumeSetup, AChangedAgentIsKeptByTheNextResume) {
  const std::string run = stopped_crawl({"--agent=googlebot", "--max=3"});
  ASSERT_FALSE(run.empty());
  Answer changed = engine.run({"resume", run, "--changes", R"({"agent": "bingbot", "max": 4})"});
  ASSERT_EQ(changed.status, 0) << changed.err;
  EXPECT_EQ(setting(engine, run, "agent"), "bingbot");
  EXPECT_EQ(pages_fetched(engine, run), 4) << "the changed limit";

  server.clear_requests();
  Answer again = engine.run({"resume", run});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(pages_fetched(engine, run), 4) << "a plain resume keeps the limit";
  EXPECT_EQ(setting(engine, run, "agent"), "bingbot");
  ASSERT_FALSE(server.requests().empty()) << "robots.txt is read again";
  for (const auto& r : server.requests())
    EXPECT_NE(r.header("User-Agent").find("bingbot"), std::string::npos) << r.target;
}

// The URL limit a crawl was started with holds for its resume; a resume
// that names another one ("max": 0 for none) goes past it.
TEST_F(ResumeSetup, APlainResumeKeepsTheUrlLimit) {
  const std::string run = stopped_crawl({"--max=3"});
  ASSERT_FALSE(run.empty());
  ASSERT_LT(pages_fetched(engine, run), 3) << "stopped before its limit";
  Answer resumed = engine.run({"resume", run});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(pages_fetched(engine, run), 3);
  Answer past = engine.run({"resume", run, "--changes", R"({"max": 0})"});
  ASSERT_EQ(past.status, 0) << past.err;
  EXPECT_EQ(pages_fetched(engine, run), 7);
}

// Through Debian's Chromium: a plain resume of a crawl fetched with Chrome
// goes on through Chrome, and the change {"chrome": false} goes on without.
TEST_F(ResumeSetup, AResumeKeepsChromeFetchingUnlessTheChangesSwitchItOff) {
  const std::string run = stopped_crawl({"--chrome"});
  ASSERT_FALSE(run.empty());
  ASSERT_EQ(setting(engine, run, "fetch"), "chrome");
  std::string chrome_ua;  // the start page's, fetched through Chrome
  for (const std::string& ua : page_agents())
    if (ua.ends_with(" Chrome")) chrome_ua = ua;
  ASSERT_FALSE(chrome_ua.empty());

  server.clear_requests();
  auto resumed = engine.start({"resume", run});
  ASSERT_TRUE(resumed->wait_prefix("@URL\t200", 60s));
  Answer stopped = resumed->stop();
  EXPECT_EQ(stopped.status, 3) << stopped.err;
  EXPECT_EQ(page_agents(true), std::set<std::string>{chrome_ua});
  EXPECT_EQ(setting(engine, run, "fetch"), "chrome");

  server.clear_requests();
  Answer plain = engine.run({"resume", run, "--changes", R"({"chrome": false})"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(setting(engine, run, "fetch"), "http");
  const std::set<std::string> after = page_agents(true);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(*after.begin() + " Chrome", chrome_ua);
}

// Crawls A, then B (stopped at its limit), then C: B resumed is compared
// with A, the crawl before it, not with C, which came after.
TEST_F(ResumeSetup, AResumedCrawlIsComparedWithTheCrawlBeforeIt) {
  auto crawl = [&](const Words& more) {
    Words words = {"crawl", server.url("/"), "--rps=100"};
    words.insert(words.end(), more.begin(), more.end());
    Answer a = engine.run(words);
    EXPECT_EQ(a.status, 0) << a.err;
    return result_of(a).value("run", std::string());
  };
  const std::string a = crawl({});
  std::this_thread::sleep_for(1100ms);  // run folders are named to the second
  const std::string b = crawl({"--max=2"});
  std::this_thread::sleep_for(1100ms);
  const std::string c = crawl({});
  ASSERT_TRUE(!a.empty() && !b.empty() && !c.empty());
  ASSERT_NE(a, b);
  ASSERT_NE(b, c);

  Answer resumed = engine.run({"resume", b, "--changes", R"({"max": 0})"});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_NE(resumed.out.find("\n@CMP " + a + "\n"), std::string::npos) << resumed.out;
  EXPECT_EQ(resumed.out.find("@CMP " + c), std::string::npos) << resumed.out;
  Json changes = Json::parse(file_text(engine.runs() / b / "changes.json"));
  EXPECT_EQ(changes["compared_with"], a);
}

// A crawl is compared with the newest earlier crawl that ran to its end:
// crawls A (whole), B (ended by its URL limit, which it says in its
// "capped" setting) and a crawl stopped early come before C, and C is
// compared with A. B, resumed past its limit, runs to its end and keeps no
// "capped".
TEST_F(ResumeSetup, ACrawlIsComparedWithTheNewestEarlierCrawlThatRanToItsEnd) {
  auto crawl = [&](const Words& more, Answer* said = nullptr) {
    Words words = {"crawl", server.url("/"), "--rps=100"};
    words.insert(words.end(), more.begin(), more.end());
    Answer a = engine.run(words);
    EXPECT_EQ(a.status, 0) << a.err;
    if (said) *said = a;
    return result_of(a).value("run", std::string());
  };
  const std::string a = crawl({});
  std::this_thread::sleep_for(1100ms);  // run folders are named to the second
  const std::string b = crawl({"--max=2"});
  std::this_thread::sleep_for(1100ms);
  const std::string stopped = stopped_crawl({});
  std::this_thread::sleep_for(1100ms);
  Answer c_said;
  const std::string c = crawl({}, &c_said);
  ASSERT_TRUE(!a.empty() && !b.empty() && !stopped.empty() && !c.empty());
  EXPECT_EQ(setting(engine, b, "capped"),
            "the URL limit of 2 pages ended the crawl with 5 URLs still queued");
  EXPECT_EQ(setting(engine, a, "capped"), "");
  EXPECT_NE(c_said.out.find("\n@CMP " + a + "\n"), std::string::npos) << c_said.out;
  Json changes = Json::parse(file_text(engine.runs() / c / "changes.json"));
  EXPECT_EQ(changes["compared_with"], a);

  Answer resumed = engine.run({"resume", b, "--changes", R"({"max": 0})"});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(setting(engine, b, "capped"), "") << "the limit no longer ended it";
}

}  // namespace
}  // namespace zelto::testing
