// The quit flow: the gates, the quit question, saving with markers and
// stop signals, "Close Now".
#include <gtest/gtest.h>

#include <fstream>

#include "fake_engine.h"
#include "shell/job_control.h"
#include "shell/quit_flow.h"

namespace zelto::shell {
namespace {

using Json = nlohmann::json;
using namespace testing;

// As an engine: "running" lists $BACKGROUND_PGID when the file holding it
// exists; a job prints its pid, notes on TERM whether its quitting marker
// was there, and ends.
constexpr const char* kEngine = R"sh(
if [ "$1" = running ]; then
  if [ -s "$ZELTO_DATA/background" ]; then
    printf '[{"pgid": %s, "host": "term.example", "kind": "crawl", "scheduled": false}]' "$(cat "$ZELTO_DATA/background")"
  else
    echo '[]'
  fi
  exit 0
fi
trap '[ -e "$ZELTO_DATA/quitting-$$" ] && touch "$ZELTO_DATA/marker-seen-$$"; exit 0' TERM
if [ "$2" = stubborn ]; then trap '' TERM; fi
echo "pid $$"
while true; do sleep 0.05; done
)sh";

// Joins a quit flow to a scripted engine and records what its hooks are told. Jobs from start_job
// are in this program's table, while a process from start_background is known to the flow only
// through the engine's "running" answer. The short times let the asking reset and the progress
// events happen within a test, and the last one is too long to run out in any.
struct QuitFixture {
  QuitFixture()
      : fake(kEngine),
        flow(running, fake.bridge(), sink,
             QuitHooks{[this] { ++shown; },
                       [this](int status) {
                         // The status is stored before the flag, so a test that sees exited as
                         // true also reads the final status.
                         exit_status = status;
                         exited = true;
                       },
                       [this]() -> std::optional<fs::path> { return fake.data(); }},
             false,
             QuitTimes{std::chrono::milliseconds(300), std::chrono::milliseconds(50),
                       std::chrono::seconds(3599)}) {}

  // The text arrives as the script's $2. With "stubborn" the job ignores TERM; with anything else
  // it ends on it.
  pid_t start_job(const std::string& how = "") {
    JobStart s = run_job(running, fake.bridge(), sink, "crawl", {how});
    EXPECT_TRUE(sink->wait_for(
        [&](const Event& e) { return e.name == "job-line" && e.payload["id"] == *s.id; }));
    return *running->pid_of(*s.id);
  }

  // A crawl started elsewhere (the terminal): its own group, listed by "running".
  pid_t start_background() {
    ProcessSpec spec;
    spec.program = "/bin/bash";
    spec.args = {"-c", "trap 'exit 0' TERM; while true; do sleep 0.05; done"};
    spec.env = current_environment();
    // The process leads its own group, so its pid is also the pgid the engine lists.
    spec.new_group = true;
    Child c = spawn(spec);
    ::close(c.out);
    ::close(c.err);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the engine reads it.
    std::ofstream(fake.data() / "background") << c.pid;
    return c.pid;
  }

  // Compares the payload's compact dump, so the expected text needs sorted keys and no spaces.
  int count(const std::string& event, const std::string& payload) {
    int n = 0;
    for (const auto& e : sink->events())
      if (e.name == event && e.payload.dump() == payload) ++n;
    return n;
  }

  FakeEngine fake;
  std::shared_ptr<RunningJobs> running = std::make_shared<RunningJobs>();
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  std::atomic<int> shown{0};
  std::atomic<bool> exited{false};
  std::atomic<int> exit_status{-1};
  // Declared last, so everything its hooks use is built before it and destroyed after it.
  QuitFlow flow;
};

TEST(QuitFlow, NothingRunningQuitsAtOnceWithoutEvents) {
  QuitFixture f;
  // False although the program quits: the flow calls the exit hook itself and does not let the
  // window close on its own.
  EXPECT_FALSE(f.flow.close_requested());
  EXPECT_TRUE(f.exited);
  EXPECT_EQ(f.exit_status, 0);
  EXPECT_TRUE(f.flow.flags().quitting);
  EXPECT_TRUE(f.sink->events().empty());
  EXPECT_TRUE(f.flow.close_requested()) << "once quitting, close requests pass";
}

TEST(QuitFlow, OneQuestionAtATime) {
  QuitFixture f;
  f.start_job();
  EXPECT_FALSE(f.flow.close_requested());
  // While the first question is open, a second request is refused too, but shows and asks nothing
  // more.
  EXPECT_FALSE(f.flow.exit_requested());
  EXPECT_FALSE(f.exited);
  EXPECT_EQ(f.shown, 1);
  EXPECT_EQ(f.count("zelto-quit-ask", R"({"background":[],"jobs":1})"), 1);
  // The asking reset lets a later request ask again.
  ASSERT_TRUE(eventually([&] { return !f.flow.flags().asking; }));
  f.flow.close_requested();
  EXPECT_EQ(f.count("zelto-quit-ask", R"({"background":[],"jobs":1})"), 2);
  f.flow.quit_cancel();
  EXPECT_FALSE(f.flow.flags().asking);
  // The script loops until it gets TERM, so the job left running is ended here.
  stop_group(std::to_string(f.running->pids()[0]));
}

TEST(QuitFlow, QuestionListsBackgroundCrawls) {
  QuitFixture f;
  pid_t bg = f.start_background();
  // There is no job of this program's own, yet the background crawl alone is enough to ask.
  f.flow.exit_requested();
  auto events = f.sink->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload["jobs"], 0);
  EXPECT_EQ(events[0].payload["background"][0]["pgid"], bg);
  EXPECT_EQ(events[0].payload["background"][0]["host"], "term.example");
  stop_group(std::to_string(bg));
}

TEST(QuitFlow, SelftestGatesLetEverythingClose) {
  FakeEngine fake(kEngine);
  auto running = std::make_shared<RunningJobs>();
  auto sink = std::make_shared<RecordingSink>();
  bool exited = false;
  QuitFlow flow(running, fake.bridge(), sink, QuitHooks{[] {}, [&](int) { exited = true; }, {}},
                true);
  JobStart s = run_job(running, fake.bridge(), sink, "crawl", {});
  EXPECT_TRUE(flow.close_requested());
  EXPECT_TRUE(flow.exit_requested());
  // The test does not wait for the job's first line, so it may or may not have arrived.
  EXPECT_TRUE(sink->events().size() <= 1u) << "no question, at most the job's own line";
  stop_group(std::to_string(*running->pid_of(*s.id)));
  sink->wait_end(*s.id);
}

TEST(QuitFlow, QuitKeepingBackgroundCrawls) {
  QuitFixture f;
  pid_t job = f.start_job();
  pid_t bg = f.start_background();
  f.flow.close_requested();
  f.flow.quit_now(false);
  // The second call comes while saving is under way and must not start it again; the count of 2
  // for shown depends on that.
  f.flow.quit_now(false);
  EXPECT_FALSE(f.flow.close_requested()) << "saving refuses every close";
  ASSERT_TRUE(eventually([&] { return f.exited.load(); }));
  EXPECT_EQ(f.exit_status, 0);
  EXPECT_FALSE(f.flow.flags().asking);
  EXPECT_EQ(f.shown, 2)
      << "the question and saving show the window; the second quit_now does nothing";
  EXPECT_GE(f.count("zelto-quitting", "0"), 1);
  // The job's TERM trap creates this file only if its quitting marker is there at that moment,
  // which proves the order of marker and signal.
  EXPECT_TRUE(fs::exists(f.fake.data() / ("marker-seen-" + std::to_string(job))))
      << "the marker was written before the signals";
  // The job's marker is gone again by the time the program exits.
  EXPECT_FALSE(fs::exists(f.fake.data() / ("quitting-" + std::to_string(job))));
  EXPECT_FALSE(fs::exists(f.fake.data() / ("quitting-" + std::to_string(bg))));
  EXPECT_TRUE(process_running(bg)) << "the background crawl goes on";
  stop_group(std::to_string(bg));
}

TEST(QuitFlow, QuitStoppingEverythingWaitsForBackgroundCrawls) {
  QuitFixture f;
  pid_t bg = f.start_background();
  f.flow.quit_now(true);
  ASSERT_TRUE(eventually([&] { return f.exited.load(); }));
  EXPECT_FALSE(process_running(bg)) << "ended (a zombie counts as ended)";
  EXPECT_FALSE(fs::exists(f.fake.data() / ("quitting-" + std::to_string(bg))));
  EXPECT_GE(f.shown, 1);
  // The crawl is this test's own child and stays a zombie until it is collected here.
  wait_for(bg);
}

TEST(QuitFlow, CloseNowEndsTheWait) {
  QuitFixture f;
  // This job never ends on TERM, so saving cannot finish by itself.
  pid_t job = f.start_job("stubborn");
  f.flow.quit_now(false);
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(f.exited);
  fs::path marker = f.fake.data() / ("quitting-" + std::to_string(job));
  EXPECT_TRUE(fs::exists(marker));
  // At one event every 50 ms, 300 ms leave room for about six; asking for two allows for a slow
  // machine.
  EXPECT_GE(f.count("zelto-quitting", "0"), 2) << "progress events while waiting";
  f.flow.quit_close_now();
  // The job still runs, so only "Close Now" can bring the exit within 2 s, and it removes the
  // marker all the same.
  ASSERT_TRUE(eventually([&] { return f.exited.load(); }, 2s));
  EXPECT_FALSE(fs::exists(marker));
  ::kill(-job, SIGKILL);
}

}  // namespace
}  // namespace zelto::shell
