// A stop during the crawl job's extra requests or its server log, through
// the real engine host: the stop is kept as the crawl's stopped stage, the
// steps after it are not run, the checks run on what is stored, and a
// resume goes on at that stage without running the steps before it again.
#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "connected_sources.h"
#include "core/sqlite.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

Json result_of(const std::string& out) {
  auto at = out.rfind("RESULT ");
  return at == std::string::npos ? Json() : Json::parse(out.substr(at + 7));
}

bool has(const std::string& out, const std::string& text) {
  return out.find(text) != std::string::npos;
}

// Requests held until the test lets them go, and told when one arrives.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool held = true;
  int arrived = 0;

  void pass(const testkit::RecordedRequest&) {
    std::unique_lock lock(mu);
    ++arrived;
    cv.notify_all();
    cv.wait(lock, [&] { return !held; });
  }
  bool wait_arrival(std::chrono::seconds timeout) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, timeout, [&] { return arrived > 0; });
  }
  void open() {
    std::lock_guard lock(mu);
    held = false;
    cv.notify_all();
  }
};

class LaterStops : public ::testing::Test {
 protected:
  void SetUp() override {
    serve_small_site(site);
    loopback_only(engine);
  }
  // A server log of `lines` requests of Googlebot's name to the site's pages.
  fs::path server_log(int lines) {
    const fs::path log = engine.root() / "access.log";
    std::ofstream out(log);
    for (int i = 0; i < lines; ++i) {
      out << "66.249.66." << (i % 250) << " - - [30/Dec/2026:10:" << (10 + i % 50) << ":"
          << (10 + i % 49) << " +0000] \"GET /p" << (i % 12)
          << " HTTP/1.1\" 200 5 \"-\" \"Googlebot/2.1\"\n";
    }
    return log;
  }

  sql::Db db() {
    return sql::Db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
  }
  std::string setting(const std::string& key) {
    auto r = db().query_one("SELECT value FROM settings WHERE key=?", {key});
    return r ? (*r)[0].as_text() : "";
  }
  Json entry() {
    Answer a = engine.run({"sites"});
    for (const Json& s : Json::parse(a.out)) {
      for (const Json& c : s["crawls"]) {
        if (c["run"] == run) return c;
      }
    }
    return Json();
  }
  // The crawl's words: the extra requests (one of them to `other`'s
  // robots.txt) and then the server log.
  Words crawl_words(const testkit::FixtureServer& other, const fs::path& log) {
    return {"crawl",   site.url("/"),  "--rps=100", "--extra-requests",
            "--hosts", other.origin(), "--log",     log.string()};
  }
  // The stopped job's end: a stop, kept at `stage`, the checks run.
  void expect_stopped_at(const Answer& a, const std::string& stage, const std::string& step) {
    ASSERT_EQ(a.status, 3) << a.err << a.out;
    Json result = result_of(a.out);
    run = result["run"].get<std::string>();
    EXPECT_TRUE(has(result["stopped"].get<std::string>(), "during " + step)) << result.dump();
    EXPECT_EQ(result["checks"], "done") << result.dump();
    Json e = entry();
    EXPECT_EQ(e["state"], "stopped") << e.dump();
    EXPECT_EQ(e["stopped_stage"], stage) << e.dump();
    EXPECT_EQ(e["whole"], false) << e.dump();
  }

  testkit::FixtureServer site;
  Engine engine;
  std::string run;
};

TEST_F(LaterStops, AStopDuringTheExtraRequestsIsKeptAndResumedThere) {
  Gate gate;
  testkit::FixtureServer other(
      testkit::ServerOptions{.before = [&](const testkit::RecordedRequest& r) { gate.pass(r); }});
  auto job = engine.start(crawl_words(other, server_log(10)));
  // The other host's robots.txt is asked only by the extra requests: the
  // stop is sent while it is held.
  ASSERT_TRUE(gate.wait_arrival(std::chrono::seconds(240)));
  job->signal(SIGTERM);
  gate.open();
  Answer stopped = job->finish(240s);
  expect_stopped_at(stopped, "extra requests", "Extra requests");
  EXPECT_TRUE(has(stopped.out, "@SKIPPED\tServer log\t")) << stopped.out;
  EXPECT_EQ(result_of(stopped.out)["server_log"]["outcome"], "skipped")
      << "the server log is not read after the stop";

  const std::size_t asked = other.requests().size();
  Answer resumed = engine.run({"resume", run});
  ASSERT_EQ(resumed.status, 0) << resumed.err << resumed.out;
  EXPECT_TRUE(has(resumed.out, "Resuming at the stage extra requests")) << resumed.out;
  EXPECT_GT(other.requests().size(), asked) << "the extra requests are made again";
  EXPECT_TRUE(has(resumed.out, "Reading the server log")) << resumed.out;
  EXPECT_EQ(result_of(resumed.out)["stopped"], nullptr) << resumed.out;
  EXPECT_EQ(setting("stopped_stage"), "");
  EXPECT_EQ(entry()["state"], "done");
}

TEST_F(LaterStops, AStopDuringTheServerLogIsResumedWithoutTheExtraRequests) {
  testkit::FixtureServer other;
  // A log long enough that a stop sent as its step begins lands while it
  // is read.
  auto job = engine.start(crawl_words(other, server_log(1000000)));
  ASSERT_TRUE(job->wait_prefix("STEP 3/5 Reading the server log", 240s));
  job->signal(SIGTERM);
  Answer stopped = job->finish(240s);
  expect_stopped_at(stopped, "log file", "Reading the server log");
  EXPECT_FALSE(other.requests().empty()) << "the extra requests ran before the stop";
  // The fetch ended whole before the stop: the checks of the link graph
  // judged it, none was left not checkable as if the graph were cut.
  for (const sql::Row& r : db().query("SELECT check_id, needs FROM checks_run")) {
    EXPECT_EQ(r[1].as_text().find("stopped before it ended"), std::string::npos)
        << r[0].as_text() << ": " << r[1].as_text();
  }
  auto judged = db().query_one("SELECT pages_judged FROM checks_run WHERE check_id='IN-044B'");
  ASSERT_TRUE(judged);
  EXPECT_GT((*judged)[0].as_int(), 0);
  // The stop ends the reading itself: the log is not read on to its end
  // behind the stop, and no analysis of it is kept.
  EXPECT_EQ(result_of(stopped.out)["server_log"]["outcome"], "stopped") << stopped.out;
  EXPECT_FALSE(fs::exists(engine.runs() / run / "logs.json"));

  const std::size_t asked = other.requests().size();
  Answer resumed = engine.run({"resume", run});
  ASSERT_EQ(resumed.status, 0) << resumed.err << resumed.out;
  EXPECT_TRUE(has(resumed.out, "Resuming at the stage log file")) << resumed.out;
  EXPECT_FALSE(has(resumed.out, "Extra requests")) << resumed.out;
  EXPECT_EQ(other.requests().size(), asked) << "no extra request is made again";
  EXPECT_TRUE(has(resumed.out, "Reading the server log")) << resumed.out;
  EXPECT_EQ(result_of(resumed.out)["server_log"]["outcome"], "done") << resumed.out;
  EXPECT_EQ(setting("stopped_stage"), "");
  EXPECT_EQ(entry()["state"], "done");
}

// A crawl its kept URL limit ended, then stopped in a later step: the queue
// the limit left is not fetched by the resume (the limit holds), so the
// resume goes on at the step the stop came in.
TEST_F(LaterStops, AStopAfterTheKeptLimitIsResumedAtItsStep) {
  testkit::FixtureServer other;
  Words words = crawl_words(other, server_log(1000000));
  words.push_back("--max=2");
  auto job = engine.start(words);
  ASSERT_TRUE(job->wait_prefix("STEP 3/5 Reading the server log", 240s));
  job->signal(SIGTERM);
  Answer stopped = job->finish(240s);
  ASSERT_EQ(stopped.status, 3) << stopped.err << stopped.out;
  run = result_of(stopped.out)["run"].get<std::string>();
  ASSERT_GT(entry()["left"].get<long long>(), 0) << entry().dump();
  Answer resumed = engine.run({"resume", run});
  ASSERT_EQ(resumed.status, 0) << resumed.err << resumed.out;
  EXPECT_TRUE(has(resumed.out, "Resuming at the stage log file")) << resumed.out;
  EXPECT_EQ(result_of(resumed.out)["server_log"]["outcome"], "done") << resumed.out;
  EXPECT_EQ(setting("stopped_stage"), "");
}

}  // namespace
}  // namespace zelto::testing
