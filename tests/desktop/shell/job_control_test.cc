// Job control: signals to the job's process group, the later marker and
// its watcher, the group stop and the list of background crawls.
#include <gtest/gtest.h>

#include <fstream>

#include "fake_engine.h"
#include "shell/job_control.h"

namespace zelto::shell {
namespace {

using Json = nlohmann::json;
using namespace testing;

// A job that prints its pid, reports each signal it receives and exits on
// TERM with status 3.
constexpr const char* kSignalled =
    "trap 'echo got-usr1' USR1; trap 'echo got-term; exit 3' TERM;"
    " echo \"pid $$\"; while true; do sleep 0.05; done";

// The constructor returns only after the job's first output line. Each script used here sets its
// traps before printing that line, so a signal sent afterwards meets the trap and not the shell's
// default action. Nothing in this type ends the job, so each test stops or kills it and waits for
// its end.
struct Running {
  explicit Running(const std::string& script = kSignalled) : fake(script) {
    JobStart s = run_job(running, fake.bridge(), sink, "crawl", {});
    id = *s.id;
    EXPECT_TRUE(sink->wait_for([](const Event& e) { return e.name == "job-line"; }));
    pid = *running->pid_of(id);
  }
  FakeEngine fake;
  std::shared_ptr<RunningJobs> running = std::make_shared<RunningJobs>();
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  std::uint64_t id = 0;
  pid_t pid = 0;
};

TEST(JobControl, Refusals) {
  RunningJobs none;
  EXPECT_EQ(*signal_job(none, std::nullopt, 7, "stop"), "this job is not running");
  // The action is checked before the id: with both unknown, the answer names the action. Case
  // counts, so "Stop" is not "stop".
  EXPECT_EQ(*signal_job(none, std::nullopt, 7, "Stop"), "unknown action: Stop");
  Running r;
  EXPECT_EQ(*signal_job(*r.running, std::nullopt, r.id, "Stop"), "unknown action: Stop")
      << "even when the id runs";
  EXPECT_EQ(*signal_job(*r.running, std::nullopt, r.id + 1, "stop"), "this job is not running");
  signal_job(*r.running, std::nullopt, r.id, "stop");
  ASSERT_TRUE(r.sink->wait_end(r.id));
  // No polling here: the job must have left the pid lookup by the time job-end is sent.
  EXPECT_EQ(*signal_job(*r.running, std::nullopt, r.id, "pause"), "this job is not running")
      << "right after job-end";
}

TEST(JobControl, PauseResumeNextStop) {
  Running r;
  EXPECT_FALSE(signal_job(*r.running, std::nullopt, r.id, "pause"));
  // The kernel stops the group some time after the signal call returns, so the state ('T' is
  // stopped) is polled.
  EXPECT_TRUE(eventually([&] { return process_state(r.pid) == 'T'; }));
  EXPECT_FALSE(signal_job(*r.running, std::nullopt, r.id, "resume"));
  EXPECT_TRUE(eventually([&] { return process_state(r.pid) != 'T'; }));

  // "next" on a paused job wakes it first, then delivers USR1.
  signal_job(*r.running, std::nullopt, r.id, "pause");
  // The job must really be stopped first. Otherwise USR1 could reach a running job and the wake-up
  // would go untested.
  ASSERT_TRUE(eventually([&] { return process_state(r.pid) == 'T'; }));
  EXPECT_FALSE(signal_job(*r.running, std::nullopt, r.id, "next"));
  // A stopped process runs no trap, so this line can only appear if the job was continued as well.
  EXPECT_TRUE(r.sink->wait_for(
      [](const Event& e) { return e.name == "job-line" && e.payload["line"] == "got-usr1"; }));

  signal_job(*r.running, std::nullopt, r.id, "pause");
  ASSERT_TRUE(eventually([&] { return process_state(r.pid) == 'T'; }));
  // The same holds for stop: the TERM trap prints and exits with 3 only once the paused job is
  // awake, and status 3 makes "ok" false.
  EXPECT_FALSE(signal_job(*r.running, std::nullopt, r.id, "stop"));
  ASSERT_TRUE(r.sink->wait_end(r.id));
  auto lines = r.sink->lines_of(r.id);
  EXPECT_EQ(lines.back(), "got-term");
  EXPECT_EQ(r.sink->end_of(r.id)["ok"], false);
}

TEST(JobControl, LaterMarkerLivesUntilTheGroupHasEnded) {
  // The job saves for half a second after TERM, as a crawl does.
  Running r("trap 'sleep 0.5; exit 3' TERM; echo \"pid $$\"; while true; do sleep 0.05; done");
  fs::path marker = r.fake.data() / ("later-" + std::to_string(r.pid));
  // The second time is far beyond the 5 s allowed below, so the marker can only vanish in time
  // because the group ended.
  WatchTimes fast{std::chrono::milliseconds(50), std::chrono::seconds(3599)};
  EXPECT_FALSE(signal_job(*r.running, r.fake.data(), r.id, "later", fast));
  // Checked without polling: the marker exists when signal_job returns. The half second of saving
  // keeps the group alive during these checks.
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_EQ(fs::file_size(marker), 0u);
  ASSERT_TRUE(r.sink->wait_end(r.id));
  EXPECT_TRUE(eventually([&] { return !fs::exists(marker); }, 5s));
}

TEST(JobControl, LaterWithoutDataFolderStillSignals) {
  Running r;
  EXPECT_FALSE(signal_job(*r.running, std::nullopt, r.id, "later"));
  ASSERT_TRUE(r.sink->wait_end(r.id));
  EXPECT_EQ(r.sink->lines_of(r.id).back(), "got-term");
  // The loop body fails on any entry, so the test passes only with an empty data folder.
  for (const auto& entry : fs::directory_iterator(r.fake.data()))
    ADD_FAILURE() << "unexpected file " << entry.path();
}

TEST(JobControl, LaterWatcherGivesUp) {
  // A job that ignores TERM: its group lives on.
  Running r("trap '' TERM; echo \"pid $$\"; while true; do sleep 0.05; done");
  fs::path marker = r.fake.data() / ("later-" + std::to_string(r.pid));
  // With a limit of zero the watcher gives up although the group lives. The shell's sleep children
  // inherit the ignored TERM, so none of the group ends by it.
  WatchTimes short_watch{std::chrono::milliseconds(50), std::chrono::seconds(0)};
  EXPECT_FALSE(signal_job(*r.running, r.fake.data(), r.id, "later", short_watch));
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_TRUE(eventually([&] { return !fs::exists(marker); }, 5s));
  EXPECT_TRUE(r.running->pid_of(r.id)) << "the marker went while the job still runs";
  ::kill(-r.pid, SIGKILL);
  r.sink->wait_end(r.id);
}

TEST(JobControl, StopGroupIgnoresBadText) {
  Running r;
  // 4294967296 is 2^32: cut to 32 bits it would be 0, and kill with 0 signals the caller's own
  // group. Trailing letters and a leading space are refused too, while the leading plus sign below
  // is accepted.
  for (std::string bad : {"", "abc", "-5", "4294967296", "12a", " 12"}) stop_group(bad);
  // Something that must not happen cannot be polled for. The job's loop turns every 50 ms, so a
  // stray TERM would have shown by now.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(r.running->pid_of(r.id)) << "no bad text reached the job";
  stop_group("+" + std::to_string(r.pid));
  ASSERT_TRUE(r.sink->wait_end(r.id));
  EXPECT_EQ(r.sink->lines_of(r.id).back(), "got-term");
}

TEST(JobControl, BackgroundCrawls) {
  Running r;
  struct Case {
    std::string answer;
    std::string status;
    // Only entries whose pgid is a whole number above 0 are kept, and they come back with their
    // other fields unchanged.
    Json expected;
    const char* why;
  } cases[] = {
      {R"([{"pgid": 0}, {"pgid": "12"}, {"pgid": 12.5}, {"host": "x"}, {"pgid": -3}, {"pgid": null}])",
       "0", Json::array(), "no usable pgid"},
      {"[{\"pgid\": " + std::to_string(r.pid) +
           ", \"host\": \"mine\"}, {\"pgid\": 999999, "
           "\"host\": \"terminal\", \"kind\": \"crawl\", \"scheduled\": false}]",
       "0",
       Json::parse(
           R"([{"pgid": 999999, "host": "terminal", "kind": "crawl", "scheduled": false}])"),
       "this program's own job is dropped"},
      {"[{\"pgid\": 5}]", "1", Json::parse(R"([{"pgid": 5}])"), "the exit status is not looked at"},
      {"{\"pgid\": 5}", "0", Json::array(), "not an array"},
      {"", "0", Json::array(), "no answer"},
  };
  for (const auto& c : cases) {
    // The answer is placed between single quotes in the shell script, so no case may contain one.
    FakeEngine fake("[ \"$1\" = running ] && printf '%s' '" + c.answer + "'; exit " + c.status);
    Json got = background_crawls(fake.bridge(), *r.running);
    EXPECT_EQ(got, c.expected) << c.why;
  }
  FakeEngine missing;
  // Without the bridge the command cannot start, and the list must then be empty.
  fs::remove(missing.dir() / "app" / "bridge");
  EXPECT_TRUE(background_crawls(missing.bridge(), *r.running).empty());
  signal_job(*r.running, std::nullopt, r.id, "stop");
  r.sink->wait_end(r.id);
}

}  // namespace
}  // namespace zelto::shell
