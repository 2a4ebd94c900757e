// The page watch's view of a web process in /proc: the fields it reads of
// stat and schedstat, the web process a view loaded (named as WebKit names
// it, started since the load, below this program), and the time a process
// waited for a core, against real child processes.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "busy_core.h"
#include "window/page_process.h"

namespace zelto::app {
namespace {

TEST(PageProcess, ReadsTheParentAndStartOfAStatText) {
  struct Case {
    const char* text;
    bool read;
    std::string_view name;
    pid_t parent;
    std::uint64_t started;
    const char* why;
  } cases[] = {
      {"2260 (WebKitWebProces) S 2255 2255 5160 0 -1 4194560 251913 39 1 0 2233 93 0 0 20 0 "
       "12 0 2434881 1907154944 52342 18446744073709551615\n",
       true, "WebKitWebProces", 2255, 2434881, "a web process as Linux writes it"},
      {"77 (a (b) c) R 1 77 77 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 99 0 0", true, "a (b) c", 1, 99,
       "a name with spaces and parentheses ends at the last one"},
      {"77 (short) R 1 77 77 0 -1 0 0 0 0", false, "", 0, 0, "cut before the start time"},
      {"77 (x) R one 77 77 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 99", false, "", 0, 0,
       "a parent that is not a number"},
      {"", false, "", 0, 0, "an empty text (the process is gone)"},
  };
  for (const auto& c : cases) {
    auto stat = parse_stat(c.text);
    ASSERT_EQ(stat.has_value(), c.read) << c.why;
    if (!stat) continue;
    EXPECT_EQ(stat->name, c.name) << c.why;
    EXPECT_EQ(stat->parent, c.parent) << c.why;
    EXPECT_EQ(stat->started, c.started) << c.why;
  }
}

TEST(PageProcess, ReadsTheWaitOfASchedstatText) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> want;
    const char* why;
  } cases[] = {
      {"21657303498 114667023388 8246\n", 114667023, "ran 21.7 s, waited 114.7 s for a core"},
      {"5 0 1", 0, "never waited"},
      {"21657303498", std::nullopt, "no wait field"},
      {"1 -4 2", std::nullopt, "a negative wait"},
      {"", std::nullopt, "an empty text (the process is gone)"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_wait_us(c.text), c.want) << c.why;
}

// A child named `name` that tells it runs through a pipe, then spins on
// the CPU `cpu` (>= 0) or sleeps until it is ended.
struct Child {
  pid_t pid = 0;
  Child(const char* name, int cpu) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_NAME, name);
      if (cpu >= 0) testkit::pin_to_core(0, cpu);
      char byte = 1;
      (void)!::write(ready[1], &byte, 1);
      volatile unsigned long spins = 0;
      while (cpu >= 0) spins = spins + 1;
      for (;;) ::pause();
    }
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~Child() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

// Waits until `pid` sleeps (its state in stat is S).
void wait_asleep(pid_t pid) {
  for (;;) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto close = text.rfind(')');
    ASSERT_NE(close, std::string::npos);
    if (text.compare(close + 2, 1, "S") == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(PageProcess, FindsTheWebProcessStartedSinceTheLoad) {
  const std::uint64_t before = boot_ticks();
  Child other("zelto-other", -1);
  Child earlier("WebKitWebProcess", -1);
  // A tick of the start clock goes by before the load.
  const std::uint64_t tick = boot_ticks();
  while (boot_ticks() == tick) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const std::uint64_t load = boot_ticks();
  Child later("WebKitWebProcess", -1);

  EXPECT_EQ(web_process_since(::getpid(), before), earlier.pid)
      << "the first one started since, never one of another name";
  EXPECT_EQ(web_process_since(::getpid(), load), later.pid)
      << "one started before the load serves another page";
  EXPECT_EQ(web_process_since(::getpid(), boot_ticks() + 1000), 0) << "none started since";
  EXPECT_EQ(web_process_since(later.pid, before), 0) << "none below the one asked for";
}

TEST(PageProcess, CountsTheTimeAProcessWaitedForACore) {
  const int cpu = testkit::first_core();
  Child asleep("zelto-asleep", -1);
  wait_asleep(asleep.pid);
  const std::optional<std::int64_t> slept = core_wait_us(asleep.pid);
  ASSERT_TRUE(slept.has_value()) << "this kernel keeps no schedstat";
  // Two processes on one core: each waits while the other runs.
  Child first("zelto-spin", cpu);
  testkit::Spinners second(1, cpu);
  for (std::int64_t waited = 0; waited < 100000;) {
    std::optional<std::int64_t> now = core_wait_us(first.pid);
    ASSERT_TRUE(now.has_value());
    waited = *now;
  }
  EXPECT_EQ(core_wait_us(asleep.pid), slept) << "a sleeping process waits for no core";
  const pid_t gone = Child("zelto-gone", -1).pid;
  EXPECT_EQ(core_wait_us(gone), std::nullopt);
}

}  // namespace
}  // namespace zelto::app
