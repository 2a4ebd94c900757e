// A resume takes only the changes its dialog can make; any other key is
// refused with a sentence before the crawl starts again. A change of what
// the crawl takes in (file kinds, URL parameters, internal nofollow links,
// URL rules) brings the queue in line: what the new settings leave out is
// set aside with why, and the links and files of the pages fetched so far
// that the old settings passed over are crawled.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "core/sqlite.h"

#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

using nlohmann::json;
using Reply = testkit::Answer;

class ResumeChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    server.answer("/", Reply::html("<a href='/a'>a</a><a href='/b'>b</a><a href='/c'>c</a>"));
    for (const char* p : {"/a", "/b", "/c"}) server.answer(p, Reply::html("<p>page</p>"));
    Answer first = engine.run({"crawl", server.url("/"), "--rps=50", "--max=1"});
    ASSERT_EQ(first.status, 0) << first.err;
    run = json::parse(first.out.substr(first.out.rfind("RESULT ") + 7))["run"];
  }
  testkit::FixtureServer server;
  Engine engine;
  std::string run;
};

TEST_F(ResumeChanges, KeysTheDialogCannotChangeAreRefusedBeforeAnyRequest) {
  server.clear_requests();
  struct Case {
    std::string changes;
    std::string says;
  } cases[] = {
      {R"({"render": "all"})", "A resume cannot change \"render\""},
      {R"({"rps": 2, "sample": 3})", "A resume cannot change \"sample\""},
      {R"({"max": -1})", "whole number of at least 0"},
      {R"({"rps": "fast"})", "positive number"},
      {R"({"rps": 0})", "The change \"rps\" must be a positive number."},
      {R"({"rps": -0.5})", "The change \"rps\" must be a positive number."},
      {R"({"exclude": "/tag/"})", "list of patterns"},
      {"[1]", "one JSON object"},
      {R"({"skip": ["fonts"]})", "images, css, js or pdf"},
      {R"({"skip": "images"})", "list of file kinds"},
      {R"({"follow_nofollow": 1})", "true or false"},
  };
  for (const auto& c : cases) {
    Answer a = engine.run({"resume", run, "--changes=" + c.changes});
    EXPECT_EQ(a.status, 2) << c.changes;
    EXPECT_NE(a.err.find(c.says), std::string::npos) << c.changes << ": " << a.err;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ResumeChanges, AllowedChangesReachTheResumedCrawl) {
  Answer a =
      engine.run({"resume", run, "--changes", R"({"max": 3, "rps": 50, "exclude": ["/c$"]})"});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(server.requests_to("/c").size(), 0u);
  EXPECT_EQ(server.requests_to("/a").size() + server.requests_to("/b").size(), 2u);
}

// The home page links a page, a page with a query, a nofollow page and an
// image; a first crawl fetches the home page only.
class ResumeScope : public ::testing::Test {
 protected:
  void SetUp() override {
    server.answer("/", Reply::html("<a href='/a'>a</a><a href='/b?x=1'>b</a>"
                                   "<a rel='nofollow' href='/n'>n</a><img src='/i.png' alt=''>"));
    for (const char* p : {"/a", "/b", "/n"}) server.answer(p, Reply::html("<p>page</p>"));
    server.answer("/i.png", Reply::with_status(200, "png"));
  }
  std::string first(std::vector<std::string> options) {
    std::vector<std::string> words = {"crawl", server.url("/"), "--rps=50", "--max=1"};
    words.insert(words.end(), options.begin(), options.end());
    Answer a = engine.run(words);
    EXPECT_EQ(a.status, 0) << a.err;
    return json::parse(a.out.substr(a.out.rfind("RESULT ") + 7))["run"];
  }
  std::vector<std::string> asked() {
    std::vector<std::string> out;
    for (const auto& r : server.requests())
      // A resume asks for the start page again; the rest is what it crawls.
      if (r.target != "/" && r.path() != "/robots.txt" && !r.path().ends_with(".xml"))
        out.push_back(r.target);
    std::sort(out.begin(), out.end());
    return out;
  }
  std::map<std::string, std::string> reasons(const std::string& run) {
    std::map<std::string, std::string> out;
    sql::Db db(engine.runs() / run / "crawl.sqlite");
    for (const auto& r :
         db.query("SELECT url, coalesce(reason,'') FROM urls WHERE state='skipped'"))
      out[r[0].as_text().substr(server.url("").size())] = r[1].as_text();
    return out;
  }
  json stored_options(const std::string& run) {
    sql::Db db(engine.runs() / run / "crawl.sqlite");
    auto row = db.query_one("SELECT value FROM settings WHERE key='crawl_options'");
    return row ? json::parse((*row)[0].as_text()) : json();
  }
  testkit::FixtureServer server;
  Engine engine;
};

TEST_F(ResumeScope, WideningCrawlsWhatTheFirstSettingsPassedOver) {
  const std::string run = first({"--skip=images", "--drop-params"});
  server.clear_requests();
  Answer a =
      engine.run({"resume", run, "--rps=50", "--changes",
                  R"({"max": 0, "skip": [], "drop_params": false, "follow_nofollow": true})"});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_NE(a.out.find("Resumed with changed settings"), std::string::npos) << a.out;
  // The pages name no icon: the browser, and so the crawl, asks for /favicon.ico.
  EXPECT_EQ(asked(),
            (std::vector<std::string>{"/a", "/b", "/b?x=1", "/favicon.ico", "/i.png", "/n"}));
}

TEST_F(ResumeScope, NarrowingSetsQueuedUrlsAsideWithWhy) {
  const std::string run = first({});
  server.clear_requests();
  Answer a = engine.run({"resume", run, "--rps=50", "--changes",
                         R"({"max": 0, "skip": ["images"], "drop_params": true,)"
                         R"( "exclude": ["/a$"]})"});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(asked(), (std::vector<std::string>{"/b"}));
  EXPECT_EQ(reasons(run),
            (std::map<std::string, std::string>{{"/a", "excluded"}, {"/b?x=1", "parameters"}}));
  // The changed settings are the crawl's own from now on.
  json opts = stored_options(run);
  EXPECT_EQ(opts["skip"], json::array({"images"}));
  EXPECT_EQ(opts["drop_params"], true);
}

// Only what was set aside for its scope comes back when the scope lets it
// in: a page robots.txt refused or one left out by the page sample stays
// set aside.
TEST_F(ResumeScope, WideningPutsBackOnlyWhatTheScopeSetAside) {
  const std::string run = first({"--exclude=/elsewhere"});
  {
    // As an earlier resume and the crawl itself would have left them.
    sql::Db db(engine.runs() / run / "crawl.sqlite");
    db.execute("UPDATE urls SET state='skipped', reason='excluded' WHERE url=?",
               {server.url("/b?x=1")});
    db.execute("UPDATE urls SET state='skipped', reason='robots' WHERE url=?", {server.url("/a")});
    db.execute(
        "INSERT INTO urls(url, kind, depth, state, reason) VALUES(?, 'html', 1, 'skipped', "
        "'sample')",
        {server.url("/s")});
    db.commit();
  }
  server.clear_requests();
  Answer a = engine.run({"resume", run, "--rps=50", "--changes", R"({"max": 0, "exclude": []})"});
  ASSERT_EQ(a.status, 0) << a.err;
  const std::vector<std::string> got = asked();
  EXPECT_NE(std::find(got.begin(), got.end(), "/b?x=1"), got.end()) << a.out;
  EXPECT_EQ(std::find(got.begin(), got.end(), "/a"), got.end());
  EXPECT_EQ(std::find(got.begin(), got.end(), "/s"), got.end());
  auto left = reasons(run);
  EXPECT_EQ(left["/a"], "robots");
  EXPECT_EQ(left["/s"], "sample");
  EXPECT_EQ(left.count("/b?x=1"), 0u);
}

TEST_F(ResumeScope, AChangeBackToTheDefaultHoldsOverTheStoredSettings) {
  const std::string run = first({"--skip=images,pdf", "--follow-nofollow"});
  server.clear_requests();
  Answer a = engine.run({"resume", run, "--rps=50", "--changes",
                         R"({"max": 0, "skip": [], "follow_nofollow": false})"});
  ASSERT_EQ(a.status, 0) << a.err;
  // Fetching every file kind again is kept, though it is the default.
  EXPECT_EQ(server.requests_to("/i.png").size(), 1u);
  json opts = stored_options(run);
  EXPECT_EQ(opts["skip"], json::array());
  EXPECT_EQ(opts["follow_nofollow"], false);
}

// A crawl that followed nofollow links, resumed with them no longer
// followed: the queued page only a nofollow link reaches is set aside, with
// why, and comes back once they are followed again; a page a followed link
// reaches is fetched.
TEST_F(ResumeScope, NofollowTurnedOffSetsAsideWhatOnlyNofollowLinksReach) {
  const std::string run = first({"--follow-nofollow"});
  server.clear_requests();
  Answer off = engine.run(
      {"resume", run, "--rps=50", "--changes", R"({"max": 0, "follow_nofollow": false})"});
  ASSERT_EQ(off.status, 0) << off.err;
  EXPECT_EQ(server.requests_to("/n").size(), 0u) << off.out;
  EXPECT_EQ(server.requests_to("/a").size(), 1u) << off.out;
  EXPECT_EQ(reasons(run)["/n"], "nofollow") << off.out;

  server.clear_requests();
  Answer on = engine.run(
      {"resume", run, "--rps=50", "--changes", R"({"max": 0, "follow_nofollow": true})"});
  ASSERT_EQ(on.status, 0) << on.err;
  EXPECT_EQ(server.requests_to("/n").size(), 1u) << on.out;
  EXPECT_EQ(reasons(run).count("/n"), 0u);
}

}  // namespace
}  // namespace zelto::testing
