// A stop ends the checks step of a job the window starts, over the real
// engine host, while the audit is stuck on one page (the test group's page
// that takes ten minutes): the job ends within seconds with its stopped
// result, its record and its site lock gone, and nothing of the cut audit
// stored. Before, the checks went on to the page's end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "audit/driver/driver.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "engine_process.h"
#include "fixture.h"
#include "fixture_server.h"

namespace zelto::checks {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zelto::testing::Answer;
using zelto::testing::JobProcess;

// The job's whole time from the stop to its end, and the bound on each wait
// for an event of the job.
constexpr auto kEnds = 30s;
constexpr auto kEvent = 60s;

class ChecksJobStop : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path app = checks::testing::make_engine(engine.root() / "engine", {"indexation"});
    engine.use_program((app / "bridge").string());
    engine.env()["ZELTO_TEST_GROUP_SLOW"] = "600000";
    engine.env()["ZELTO_TEST_GROUP_MARK"] = mark.string();
  }

  // Waits until the audit has begun the page it is stuck on.
  void wait_for_the_stuck_page(JobProcess& job) {
    ASSERT_TRUE(job.wait_line(
        [](const std::string& l) { return l.starts_with("STEP ") && l.ends_with(" Checks"); },
        kEvent))
        << "the job never reached its checks";
    const auto until = std::chrono::steady_clock::now() + kEvent;
    while (!fs::exists(mark)) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "the audit never began its pages";
      std::this_thread::sleep_for(20ms);
    }
  }

  // Whether `sig` waits to be taken by the job's process (two stops sent
  // while the first still waits count as one, as a person's two presses
  // never do).
  static bool pending(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    unsigned long long mask = 0;
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("ShdPnd:") || line.starts_with("SigPnd:"))
        mask |= std::stoull(line.substr(7), nullptr, 16);
    }
    return (mask >> (sig - 1)) & 1;
  }

  // The window's stop: the group is let go on, then asked to stop; waits
  // until the job has taken the signal.
  static void stop(JobProcess& job) {
    job.signal(SIGCONT);
    job.signal(SIGTERM);
    const auto until = std::chrono::steady_clock::now() + kEvent;
    while (pending(job.pid(), SIGTERM) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(5ms);
  }

  // Ends the job by the window's stops, `times` of them; its answer, or
  // status -9 when it was still running kEnds after them.
  static Answer stop_and_end(JobProcess& job, int times) {
    for (int i = 0; i < times; ++i) stop(job);
    return job.finish(kEnds);
  }

  static Json result_of(const Answer& a) {
    const auto at = a.out.rfind("\nRESULT ");
    if (at == std::string::npos) return nullptr;
    const auto from = at + 8;
    return Json::parse(a.out.substr(from, a.out.find('\n', from) - from), nullptr, false);
  }

  std::vector<sql::Row> rows(const fs::path& run, const std::string& query) {
    sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
    return db.query(query);
  }

  // A stored crawl with the findings of an earlier audit.
  fs::path audited_crawl() {
    const fs::path run = engine.runs() / "shop.test-earlier";
    checks::testing::make_crawl(run, checks::testing::site_pages());
    sql::Db db(run / "crawl.sqlite");
    db.script(SCHEMA);
    db.execute("INSERT INTO findings VALUES('OLD-1','https://shop.test/','old','fail')");
    db.execute("INSERT INTO checks_run(check_id, findings) VALUES('OLD-1', 1)");
    db.commit();
    return run;
  }

  zelto::testing::Engine engine;
  fs::path mark = engine.root() / "page-begun";
};

// The loopback site the crawls read: a home page and the page it links.
void serve_two_pages(testkit::FixtureServer& site) {
  site.answer("/robots.txt", testkit::Answer::with_status(404));
  site.answer("/", testkit::Answer::html("<title>Home</title><a href='/tea'>tea</a>"));
  site.answer("/tea", testkit::Answer::html("<title>Tea</title><a href='/'>home</a>"));
}

// A crawl of a loopback site whose checks get stuck: the window's two
// quick stops (the second skips the checks) end it.
TEST_F(ChecksJobStop, ACrawlStoppedTwiceEndsWhileItsChecksReadOnePage) {
  testkit::FixtureServer site;
  serve_two_pages(site);
  auto job = engine.start({"crawl", site.url("/"), "--rps", "100"});
  wait_for_the_stuck_page(*job);
  const std::optional<std::string> run_line = job->wait_prefix("@RUN ", 0ms);
  ASSERT_TRUE(run_line);
  const fs::path run = engine.runs() / run_line->substr(5);
  Answer a = stop_and_end(*job, 2);
  ASSERT_NE(a.status, -SIGKILL) << "the crawl still ran its checks after the stops\n" << a.out;
  Json result = result_of(a);
  ASSERT_TRUE(result.is_object()) << a.out << a.err;
  EXPECT_EQ(result["checks"], "stopped") << a.out;
  EXPECT_EQ(result["tickets"], "skipped") << a.out;
  EXPECT_NE(a.out.find("@SKIPPED\tTickets\tthe checks were stopped before they ended"),
            std::string::npos)
      << a.out;
  EXPECT_EQ(result["ok"], false) << a.out;
  EXPECT_NE(a.out.find("@NOTE\tchecks\tThe checks were stopped by the user before they ended, "
                       "so this crawl has no findings yet"),
            std::string::npos)
      << a.out;
  // The crawl is kept; nothing of the cut audit is.
  EXPECT_EQ(rows(run, "SELECT url FROM responses WHERE status=200").size(), 2u);
  EXPECT_TRUE(rows(run, "SELECT check_id FROM findings").empty());
  EXPECT_FALSE(fs::exists(run / "checks_summary.json"));
  EXPECT_FALSE(fs::exists(run / "job.json"));
  // The site's lock is free again.
  bool lock_seen = false;
  for (const auto& e : fs::directory_iterator(engine.runs())) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with(".site-") || !name.ends_with(".lock")) continue;
    lock_seen = true;
    const int fd = ::open(e.path().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << name << " is still held";
    ::close(fd);
  }
  EXPECT_TRUE(lock_seen) << "the crawl took no site lock";
}

// The run-list entry of `run`, as the window, the terminal command and
// the MCP server read it.
Json entry_of(zelto::testing::Engine& engine, const std::string& run) {
  Answer a = engine.run({"sites"});
  const Json sites = Json::parse(a.out, nullptr, false);
  if (!sites.is_array()) return nullptr;
  for (const Json& s : sites) {
    for (const Json& c : s.value("crawls", Json::array())) {
      if (c.value("run", std::string()) == run) return c;
    }
  }
  return nullptr;
}

// The window's one Stop once a crawl is in its checks ("Stopping: the checks
// end now."): the checks end within seconds, the tickets are not built on
// them, and the crawl reads as stopped before its checks ended, which Resume
// runs. Before, the checks and tickets ran to their end and the job answered
// "ok" with the crawl complete.
TEST_F(ChecksJobStop, ACrawlStoppedOnceInItsChecksEndsThemAndReadsAsStopped) {
  testkit::FixtureServer site;
  serve_two_pages(site);
  auto job = engine.start({"crawl", site.url("/"), "--rps", "100"});
  wait_for_the_stuck_page(*job);
  const std::optional<std::string> run_line = job->wait_prefix("@RUN ", 0ms);
  ASSERT_TRUE(run_line);
  const std::string run = run_line->substr(5);
  Answer a = stop_and_end(*job, 1);
  ASSERT_NE(a.status, -SIGKILL) << "the crawl still ran its checks after the stop\n" << a.out;
  EXPECT_EQ(a.status, 3) << a.out << a.err;
  Json result = result_of(a);
  ASSERT_TRUE(result.is_object()) << a.out << a.err;
  EXPECT_EQ(result["checks"], "stopped") << a.out;
  EXPECT_EQ(result["tickets"], "skipped") << a.out;
  EXPECT_EQ(result["ok"], false) << a.out;
  EXPECT_EQ(result["stopped"], "by the user, before its checks ended; Resume runs them") << a.out;
  EXPECT_NE(a.out.find("@STOPPED\tChecks"), std::string::npos) << a.out;
  EXPECT_TRUE(rows(engine.runs() / run, "SELECT check_id FROM findings").empty());
  const Json e = entry_of(engine, run);
  ASSERT_TRUE(e.is_object()) << "the crawl is not listed";
  EXPECT_EQ(e["state"], "stopped") << e.dump();
  EXPECT_EQ(e["checks_ran"], false) << e.dump();
  EXPECT_EQ(e["whole"], false) << e.dump();
}

// A refetch's checks end at its first stop too: the URLs fetched again
// are kept, and its answer says the checks were stopped. Before, the
// refetch's checks ran on and it answered "ok".
TEST_F(ChecksJobStop, ARefetchStoppedInItsChecksEndsThem) {
  testkit::FixtureServer site;
  serve_two_pages(site);
  engine.env().erase("ZELTO_TEST_GROUP_SLOW");
  Answer crawled = engine.run({"crawl", site.url("/"), "--rps", "100"});
  ASSERT_EQ(crawled.status, 0) << crawled.out << crawled.err;
  const std::string run = result_of(crawled)["run"].get<std::string>();
  fs::remove(mark);
  engine.env()["ZELTO_TEST_GROUP_SLOW"] = "600000";
  auto job = engine.start({"refetch", run, "--which", "list", "--url", site.url("/tea")});
  wait_for_the_stuck_page(*job);
  Answer a = stop_and_end(*job, 1);
  ASSERT_NE(a.status, -SIGKILL) << "the refetch still ran its checks after the stop\n" << a.out;
  EXPECT_EQ(a.status, 3) << a.out << a.err;
  Json result = result_of(a);
  ASSERT_TRUE(result.is_object()) << a.out << a.err;
  EXPECT_EQ(result["checks"], "stopped") << a.out;
  EXPECT_EQ(result["tickets"], "skipped") << a.out;
  EXPECT_EQ(result["ok"], false) << a.out;
  EXPECT_EQ(result["stopped"], "by the user, before its checks ended; Recheck runs them") << a.out;
}

// A recheck of a stored crawl: its first stop ends its checks, and the
// findings of the earlier audit stay.
TEST_F(ChecksJobStop, ARecheckStoppedEndsWhileItsChecksReadOnePage) {
  const fs::path run = audited_crawl();
  auto job = engine.start({"recheck", run.filename().string()});
  wait_for_the_stuck_page(*job);
  Answer a = stop_and_end(*job, 1);
  ASSERT_NE(a.status, -SIGKILL) << "the recheck still ran its checks after the stop\n" << a.out;
  EXPECT_EQ(a.status, 3) << a.out << a.err;
  Json result = result_of(a);
  ASSERT_TRUE(result.is_object()) << a.out << a.err;
  EXPECT_EQ(result["checks"], "stopped");
  EXPECT_EQ(result["tickets"], "skipped");
  EXPECT_NE(a.out.find("@STOPPED\tChecks"), std::string::npos) << a.out;
  EXPECT_EQ(rows(run, "SELECT evidence FROM findings").size(), 1u);
  EXPECT_EQ(rows(run, "SELECT check_id FROM checks_run").size(), 1u);
  EXPECT_FALSE(fs::exists(run / "checks_progress.json.tmp"));
  EXPECT_FALSE(fs::exists(run / "job.json"));
}

// A job killed outright (no stop, no ending of its own) leaves no audit
// behind: the audit's stop descriptor ends with the job, and the audit ends
// within its grace, storing nothing, so no orphan holds the crawl.
TEST_F(ChecksJobStop, AnAuditEndsWhenItsJobIsKilled) {
  const fs::path run = audited_crawl();
  auto job = engine.start({"recheck", run.filename().string()});
  wait_for_the_stuck_page(*job);
  const std::string id = std::to_string(job->pid());
  std::ifstream children("/proc/" + id + "/task/" + id + "/children");
  pid_t audit = 0;
  ASSERT_TRUE(children >> audit) << "the job runs no audit process";
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, audit, 0));
  ASSERT_GE(fd, 0);
  ::kill(job->pid(), SIGKILL);
  pollfd p{fd, POLLIN, 0};
  const bool ended = ::poll(&p, 1, static_cast<int>(kEnds / 1ms)) == 1;
  ::close(fd);
  if (!ended) ::kill(audit, SIGKILL);
  job->finish(kEnds);
  ASSERT_TRUE(ended) << "the audit outlived its job";
  EXPECT_EQ(rows(run, "SELECT evidence FROM findings").size(), 1u);
}

// An audit that is not stopped: its lines and its warnings are the job's,
// so the job's run log has them as it has the job's own, and its findings
// replace the earlier ones.
TEST_F(ChecksJobStop, AnAuditThatRunsToItsEndLeavesItsLinesInTheJobsLog) {
  engine.env().erase("ZELTO_TEST_GROUP_SLOW");
  const fs::path run = audited_crawl();
  Answer a = engine.run({"recheck", run.filename().string()});
  ASSERT_EQ(a.status, 0) << a.out << a.err;
  EXPECT_EQ(result_of(a)["checks"], "done") << a.out;
  const std::string log = zelto::testing::file_text(run / "crawl.log");
  EXPECT_NE(log.find("checks ran of"), std::string::npos) << log;
  EXPECT_NE(log.find("returned a result for XX-999"), std::string::npos) << log;
  EXPECT_NE(a.err.find("returned a result for XX-999"), std::string::npos) << a.err;
  EXPECT_TRUE(rows(run, "SELECT check_id FROM findings WHERE check_id='OLD-1'").empty());
}

}  // namespace
}  // namespace zelto::checks
