// Process start times and the stale test of job records, on made-up texts
// and times and on real processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "core/errors.h"
#include "folders/paths/paths.h"
#include "folders/paths/processes.h"
#include "scratch.h"

extern char** environ;

namespace zelto::paths {
namespace {
namespace fs = std::filesystem;

TEST(ParseBtime, FirstBtimeLine) {
  EXPECT_EQ(parse_btime("cpu 1 2 3\nbtime 1700000000\nbtime 5\n"), 1700000000);
  EXPECT_EQ(parse_btime("cpu 1\nintr 5\n"), 0);
  EXPECT_EQ(parse_btime("xbtime 12\nbtime\t7\n"), 0);  // "btime " with a space only
  EXPECT_EQ(parse_btime(""), 0);
}

TEST(ParseStartTicks, CountsFieldsAfterTheCommand) {
  // Field 22 is starttime; the command may hold spaces and parentheses.
  std::string tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 987654 20 21";
  EXPECT_EQ(parse_start_ticks("42 (sleep)" + tail), 987654u);
  EXPECT_EQ(parse_start_ticks("42 (a) b (c)" + tail), 987654u);
  EXPECT_EQ(parse_start_ticks("42 (sleep) S 1 2"), std::nullopt);
  EXPECT_EQ(parse_start_ticks("garbage"), std::nullopt);
}

TEST(StaleByTimes, TolerancesAreStrict) {
  const double boot = 1'000'000;
  const double job = 2'000'000;
  struct {
    const char* why;
    double started;
    std::optional<double> process;
    bool stale;
  } cases[] = {
      {"started 3 s before the boot", boot - 3, std::nullopt, false},
      {"started 6 s before the boot", boot - 6, std::nullopt, true},
      {"process started 59 s after the job", job, job + 59, false},
      {"process started exactly 60 s after the job", job, job + 60, false},
      {"process started 61 s after the job", job, job + 61, true},
      {"process started before the job", job, job - 100, false},
      {"no such process", job, std::nullopt, false},
      {"process start unknown (0)", job, 0.0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stale_by_times(c.started, boot, c.process), c.stale) << c.why;
  }
  EXPECT_FALSE(stale_by_times(5, 0, std::nullopt)) << "an unknown boot time skips the test";
}

TEST(RecordFields, StartedAndPid) {
  struct {
    const char* json;
    std::optional<double> started;
  } started[] = {
      {R"({})", 0.0},
      {R"({"started": null})", 0.0},
      {R"({"started": false})", 0.0},
      {R"({"started": true})", 1.0},
      {R"({"started": 0})", 0.0},
      {R"({"started": ""})", 0.0},
      {R"({"started": 1700000000.5})", 1700000000.5},
      {R"({"started": " 1700000000.25 "})", 1700000000.25},
      {R"({"started": "soon"})", std::nullopt},
      {R"({"started": "0x10"})", std::nullopt},
      {R"({"started": [1]})", std::nullopt},
      {R"({"started": {"a": 1}})", std::nullopt},
  };
  for (const auto& c : started) {
    EXPECT_EQ(record_started(Json::parse(c.json)), c.started) << c.json;
  }
  struct {
    const char* json;
    std::optional<long long> pid;
  } pids[] = {
      {R"({"pid": 1234})", 1234}, {R"({"pid": "1234"})", 1234}, {R"({"pid": 12.0})", 12},
      {R"({"pid": "12.5"})", {}}, {R"({"pid": 0})", {}},        {R"({"pid": -1})", {}},
      {R"({"pid": true})", {}},   {R"({"pid": null})", {}},     {R"({})", {}},
  };
  for (const auto& c : pids) {
    EXPECT_EQ(record_pid(Json::parse(c.json)), c.pid) << c.json;
  }
}

TEST(BootTime, ReadsTheRunningSystem) {
  double boot = boot_time();
  ASSERT_GT(boot, 1e9);
  EXPECT_LT(boot, static_cast<double>(time(nullptr)));
}

// A child process running `program` with `args`, killed and reaped at the end.
class Child {
 public:
  Child(const std::string& program, std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    // Wait until the child runs its own program, not the forked copy of us.
    for (int i = 0; i < 200; ++i) {
      std::error_code ec;
      if (fs::read_symlink("/proc/" + std::to_string(pid_) + "/exe", ec).filename() ==
          fs::path(program).filename()) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~Child() { end(); }
  pid_t pid() const { return pid_; }
  void end() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

Json record(pid_t pid, double started) {
  return Json{{"pid", pid}, {"started", started}};
}

class RealProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    // A program file named like the engine host.
    fs::copy_file("/bin/sleep", dir_ / "bridge");
  }
  testing::ScratchDir dir_;
};

TEST_F(RealProcesses, ProcessStartedMatchesNow) {
  double before = std::floor(static_cast<double>(time(nullptr)));
  Child child((dir_ / "bridge").string(), {"30"});
  auto started = process_started(child.pid());
  ASSERT_TRUE(started.has_value());
  // btime is whole seconds, so allow a couple of seconds either way.
  EXPECT_NEAR(*started, before, 3);
  EXPECT_EQ(process_started(0), std::nullopt);
}

TEST_F(RealProcesses, StaleJobTable) {
  Child engine((dir_ / "bridge").string(), {"30"});
  Child other("/bin/sleep", {"30"});
  double engine_start = *process_started(engine.pid());
  pid_t dead;
  {
    Child gone("/bin/sleep", {"30"});
    dead = gone.pid();
  }
  struct {
    const char* why;
    Json j;
    bool stale;
    bool running;
  } cases[] = {
      {"the live engine process of the job", record(engine.pid(), engine_start + 0.5), false, true},
      {"a dead pid is not stale, but not running", record(dead, engine_start), false, false},
      {"the id went to a process that started 120 s after the job",
       record(engine.pid(), engine_start - 120), true, false},
      {"the id is held by a process that is not the engine", record(other.pid(), engine_start),
       true, false},
      {"the job started before the computer did", record(engine.pid(), boot_time() - 6), true,
       false},
      {"no start time: not stale, and never running", Json{{"pid", engine.pid()}}, false, false},
      {"pid as text", Json{{"pid", std::to_string(engine.pid())}, {"started", engine_start}}, false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(stale_job(c.j), c.stale);
    EXPECT_EQ(job_running(c.j), c.running);
  }
  EXPECT_TRUE(is_engine_process(engine.pid()));
  EXPECT_FALSE(is_engine_process(other.pid()));
  EXPECT_FALSE(is_engine_process(dead));
}

TEST_F(RealProcesses, EngineHostReplacedOnDisk) {
  Child engine((dir_ / "bridge").string(), {"30"});
  fs::remove(dir_ / "bridge");  // /proc shows ".../bridge (deleted)"
  EXPECT_TRUE(is_engine_process(engine.pid()));
}

TEST(StaleJob, RecordMustBeAnObject) {
  EXPECT_THROW(stale_job(Json::array({1, 2})), Error);
  EXPECT_FALSE(job_running(Json("x")));
}

}  // namespace
}  // namespace zelto::paths
