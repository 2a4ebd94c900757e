// The refetch job through the real engine host: a site crawled while two of
// its pages answered 500 is re-fetched once they answer again, and the
// stored crawl, its ledger and its findings follow; refused re-fetches
// change nothing.
#include <gtest/gtest.h>

#include <signal.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/sqlite.h"
#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The findings on a URL that name its 500 answer.
constexpr const char* SERVER_ERROR_FINDINGS =
    "SELECT count(*) FROM findings WHERE url=? AND evidence LIKE '%status 500%'";

// Takes the last "RESULT " in the output and parses everything after its seven characters, so the
// record must be the last thing the job prints. Output with no record gives a null Json: a field
// read from it compares unequal to the expected value, and get<std::string>() on it throws.
Json result_of(const Answer& a) {
  auto at = a.out.rfind("RESULT ");
  return at == std::string::npos ? Json() : Json::parse(a.out.substr(at + 7));
}

// Each test starts from its own finished crawl of a four-page site, made by SetUp, so a test may
// change the site and the stored run freely.
class Refetch : public ::testing::Test {
 protected:
  void SetUp() override {
    server.answer("/", testkit::Answer::html("<title>Home</title><a href='/a'>a</a>"
                                             "<a href='/b'>b</a><a href='/c'>c</a>"));
    // Two 500s form the set 5xx, and the 404 on /c is the control: it is an error too, but must
    // stay out of that set.
    server.answer("/a", testkit::Answer::with_status(500));
    server.answer("/b", testkit::Answer::with_status(500));
    server.answer("/c", testkit::Answer::with_status(404));
    // A 500 is tried again after a back-off; a hundredth of it here.
    engine.env()["ZELTO_BACKOFF_PERCENT"] = "1";
    Answer a = engine.run({"crawl", server.url("/"), "--rps=100"});
    // A failed crawl has to stop here, as the next line needs the run's name from its result.
    ASSERT_EQ(a.status, 0) << a.err;
    run = result_of(a)["run"].get<std::string>();
  }

  // The site mended: every page answers, /a with a link of its own.
  void mend() {
    // The one link on /a lets a test tell links that were replaced (1) from links that were added
    // again (2).
    server.answer("/a", testkit::Answer::html("<title>A</title><a href='/'>home</a>"));
    server.answer("/b", testkit::Answer::html("<title>B</title>"));
    server.answer("/c", testkit::Answer::html("<title>C</title>"));
  }

  fs::path db_path() const { return engine.runs() / run / "crawl.sqlite"; }

  // Opens the database anew on each call and so reads what the last job left there. A URL with no
  // stored answer gives -1, which no HTTP status can equal.
  long long status_of(const std::string& path) {
    sql::Db db(db_path());
    auto row = db.query_one("SELECT status FROM responses WHERE url=?", {server.url(path)});
    return row ? (*row)[0].as_int() : -1;
  }

  // Each stored answer with its time, each URL's state and the count of
  // ledger events: what
  // a refused re-fetch must leave as it was.
  std::string snapshot() {
    // Both lists are ordered by URL, so two snapshots of an unchanged store are equal as strings.
    // The fetch time is part of it because a page fetched again with the same status would
    // otherwise go unseen.
    sql::Db db(db_path());
    std::string out;
    db.each("SELECT url, status, fetched_at FROM responses ORDER BY url", {},
            [&](const sql::Row& r) {
              out += r[0].as_text() + " " + std::to_string(r[1].as_int()) + " " +
                     std::to_string(r[2].as_real()) + "\n";
              return true;
            });
    db.each("SELECT url, state FROM urls ORDER BY url", {}, [&](const sql::Row& r) {
      out += r[0].as_text() + " " + r[1].as_text() + "\n";
      return true;
    });
    // The count shows an event that was appended even when no answer or state changed.
    out += std::to_string(db.scalar("SELECT count(*) FROM ledger_events").as_int());
    return out;
  }

  Json ledger() { return Json::parse(file_text(engine.runs() / run / "ledger.json")); }

  // While `hold` is set, a request for /b waits (and says so in `held`).
  testkit::ServerOptions holding() {
    testkit::ServerOptions o;
    // Runs for each request before its answer. One condition variable serves both directions: the
    // handler announces `held` to the test, then waits for the test to clear `hold`. The wait
    // gives up `mu` meanwhile, so let_go() can take it. Other paths return at once and are
    // answered as usual.
    o.before = [this](const testkit::RecordedRequest& r) {
      if (r.path() != "/b") return;
      std::unique_lock lock(mu);
      if (!hold) return;
      held = true;
      cv.notify_all();
      cv.wait(lock, [this] { return !hold; });
    };
    return o;
  }
  // Clears the flag under the lock, so a handler between its check of `hold` and its wait cannot
  // miss the wake-up.
  void let_go() {
    std::lock_guard lock(mu);
    hold = false;
    cv.notify_all();
  }

  // These four are declared before `server` because its handler uses them: members are built in
  // this order and destroyed in reverse, so they outlive the server.
  std::mutex mu;
  std::condition_variable cv;
  bool hold = false, held = false;
  testkit::FixtureServer server{holding()};
  Engine engine;
  std::string run;
};

TEST_F(Refetch, ServerErrorsFetchedAgainReplaceTheirAnswersLedgerAndFindings) {
  ASSERT_EQ(status_of("/a"), 500);
  EXPECT_EQ(ledger()["html_200"], 1);
  std::string a_url = server.url("/a");
  {
    sql::Db db(db_path());
    // Without a finding here, the count of 0 after the re-fetch would prove nothing.
    ASSERT_GT(db.scalar(SERVER_ERROR_FINDINGS, {a_url}).as_int(), 0);
  }

  mend();
  Answer a = engine.run({"refetch", run, "--which", "5xx"});
  ASSERT_EQ(a.status, 0) << a.err;
  Json result = result_of(a);
  EXPECT_EQ(result["ok"], true);
  EXPECT_EQ(result["refetched"], 2);
  EXPECT_EQ(result["checks"], "done");
  EXPECT_EQ(result["tickets"], "done") << "the tickets follow the findings again";
  EXPECT_NE(a.out.find("STEP 1/3 Re-fetching 2 URLs"), std::string::npos) << a.out;

  EXPECT_EQ(status_of("/a"), 200);
  EXPECT_EQ(status_of("/b"), 200);
  EXPECT_EQ(status_of("/c"), 404) << "a 4xx URL is not in the set 5xx";
  // The home page alone counted before; /a and /b now join it, while /c still has its 404.
  EXPECT_EQ(ledger()["html_200"], 3);
  sql::Db db(db_path());
  EXPECT_EQ(db.scalar("SELECT title FROM responses WHERE url=?", {a_url}).as_text(), "A");
  EXPECT_EQ(db.scalar("SELECT count(*) FROM links WHERE src=?", {a_url}).as_int(), 1)
      << "the new page's links, once";
  EXPECT_EQ(db.scalar("SELECT count(*) FROM urls WHERE state<>'fetched'").as_int(), 0)
      << "nothing was queued by the re-fetch";
  EXPECT_EQ(db.scalar(SERVER_ERROR_FINDINGS, {a_url}).as_int(), 0);

  // /a answers 200 by now, so the set 5xx would no longer pick it; naming it in a list forces the
  // second fetch.
  Answer again = engine.run({"refetch", run, "--which", "list", "--url", a_url});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(db.scalar("SELECT count(*) FROM links WHERE src=?", {a_url}).as_int(), 1)
      << "a page fetched again replaces its links";
}

TEST_F(Refetch, AKilledRefetchLeavesTheStoreAsItWasAndCanRunAgain) {
  mend();
  std::string before = snapshot();
  {
    // Set only now, since SetUp's own crawl also asks for /b and would have been held.
    std::lock_guard lock(mu);
    hold = true;
  }
  auto job = engine.start({"refetch", run, "--which", "5xx"});
  {
    std::unique_lock lock(mu);
    // Once `held` is true the job has asked for /b and has no answer yet, so the kill lands in the
    // middle of the batch.
    ASSERT_TRUE(cv.wait_for(lock, 10s, [this] { return held; }));
  }
  // SIGKILL cannot be caught, so the job gets no chance to tidy up. /b is let go only after the
  // job has finished; earlier, its answer could still have reached the job.
  job->signal(SIGKILL);
  job->finish();
  let_go();
  EXPECT_EQ(snapshot(), before) << "the batch being fetched was never half written";
  {
    sql::Db db(db_path());
    EXPECT_EQ(db.scalar("PRAGMA integrity_check").as_text(), "ok");
  }
  Answer again = engine.run({"refetch", run, "--which", "5xx"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(result_of(again)["refetched"], 2);
  EXPECT_EQ(status_of("/b"), 200);
}

TEST_F(Refetch, ListedUrlsAloneAreFetchedAgain) {
  mend();
  fs::path file = engine.root() / "urls.txt";
  // The blank first line must be skipped, not counted as a URL: the case below expects exactly one
  // page fetched.
  std::ofstream(file) << "\n" << server.url("/c") << "\n";
  // /c holds a 404, so its case also shows that a list takes a URL whatever its stored status.
  const std::vector<std::pair<std::string, Words>> cases = {
      {"/b", {"--url", server.url("/b")}},
      {"/c", {"--urls", file.string()}},
  };
  for (const auto& [path, words] : cases) {
    Words all = {"refetch", run, "--which", "list"};
    all.insert(all.end(), words.begin(), words.end());
    Answer a = engine.run(all);
    ASSERT_EQ(a.status, 0) << path << ": " << a.err;
    EXPECT_EQ(result_of(a)["refetched"], 1) << path;
    EXPECT_EQ(status_of(path), 200) << path;
  }
  EXPECT_EQ(status_of("/a"), 500) << "a URL not listed keeps its answer";
}

TEST_F(Refetch, RefusedRefetchesChangeNothing) {
  // With the site mended, a re-fetch that went ahead by mistake would store new answers and show
  // in the snapshot.
  mend();
  std::string before = snapshot();
  struct Case {
    Words words;
    std::string said;
  };
  // The second case pairs a good URL with a bad one: the whole request is refused, and /a must not
  // be fetched on the way.
  const std::vector<Case> cases = {
      {{"--which", "list", "--url", "http://example.com/a"}, "not on 127.0.0.1"},
      {{"--which", "list", "--url", server.url("/a"), "--url", "ftp://127.0.0.1/x"},
       "not a web address"},
      {{"--which", "list"}, "No URL was given"},
      {{"--which", "5xx", "--url", server.url("/a")}, "only with the set \"list\""},
      {{"--which", "changed"}, "\"changed\" is not a set"},
      {{"--which", "list", "--urls", (engine.root() / "missing.txt").string()}, "cannot be read"},
  };
  for (const Case& c : cases) {
    Words all = {"refetch", run};
    all.insert(all.end(), c.words.begin(), c.words.end());
    Answer a = engine.run(all);
    EXPECT_NE(a.status, 0) << c.said;
    EXPECT_NE(a.err.find(c.said), std::string::npos) << a.err;
    EXPECT_EQ(result_of(a)["ok"], false) << c.said;
  }
  EXPECT_EQ(snapshot(), before);
  // A missing phase.json passes; the check fails only when the file exists and names the
  // re-fetching step.
  EXPECT_FALSE(fs::exists(engine.runs() / run / "phase.json") &&
               file_text(engine.runs() / run / "phase.json").find("Re-fetching") !=
                   std::string::npos)
      << "a refused re-fetch records no step of its own";
}

TEST_F(Refetch, RefusedWhileAnotherJobWorksInTheRun) {
  mend();
  std::string before = snapshot();
  auto holder = engine.start({"testjob", "--run", run, "--seconds", "30"});
  // The re-fetch may start only after the other job has named its run, or the two would race for
  // it.
  ASSERT_TRUE(holder->wait_prefix("@RUN "));
  Answer a = engine.run({"refetch", run, "--which", "5xx"});
  EXPECT_EQ(a.status, 1);
  EXPECT_NE(a.err.find("in use by another job"), std::string::npos) << a.err;
  holder->stop();
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace zelto::testing
