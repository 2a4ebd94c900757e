// The check command line and the stop signal.
//
//   bridge -m zelto_checks RUN [--list FILE] [--only-ai] [--stop-from FD]
//   bridge -m zelto_checks --export-definitions FILE [--list FILE] [--fields a,b]
//   bridge -m zelto_checks --engine-checks FILE
#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>
#include <thread>

#include "core/options.h"
#include "driver.h"
#include "sources/ai_reader/ai_reader.h"

namespace zelto::checks {

namespace {

// Ends the process by SIGTERM, as the signal's default action would have.
[[noreturn]] void end_by_term() {
  std::fflush(stdout);
  std::fflush(stderr);
  std::signal(SIGTERM, SIG_DFL);
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ::pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
  std::raise(SIGTERM);
  std::_Exit(128 + SIGTERM);
}

void remove_temp(const std::filesystem::path& run) {
  std::error_code ec;
  std::filesystem::remove(run / "checks_progress.json.tmp", ec);
}

// The checks look for a stop at each page and group; a stop they have not
// reached within this long (a page whose reading takes minutes) ends the
// audit from the stop's own thread, storing nothing, as a stop at a
// boundary does.
constexpr std::time_t kStopGraceSeconds = 5;

std::atomic<bool> g_stop{false};  // lock-free, so the handler may set it
sem_t g_stop_asked;               // posted by the handler: sem_post is safe in one
// Who stopped the checks, as the job that runs them tells it through its
// stop descriptor; empty for a stop by signal. Written before g_stop.
std::string g_stopped_by;

// Only sets flags (all lock-free) and posts the semaphore: the AI reader's
// call in flight sees STOP.asked within a few milliseconds and ends itself.
void ask_stop() {
  g_stop.store(true);
  reader::STOP.asked.store(true);
  ::sem_post(&g_stop_asked);
}

void on_term(int) {
  ask_stop();
}

void wait_on(sem_t* sem) {
  while (::sem_wait(sem) != 0 && errno == EINTR) {
  }
}

std::string stopped_by(const char* unnamed) {
  return g_stopped_by.empty() ? unnamed : g_stopped_by;
}

// Waits for a stop, then gives the checks kStopGraceSeconds to reach
// their next boundary; past it the audit ends here. The findings are
// written in one transaction at the end, so what an earlier audit stored
// is what stays.
void watch_for_stuck_stop(std::filesystem::path run) {
  std::thread([run = std::move(run)] {
    wait_on(&g_stop_asked);
    timespec until{};
    ::clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += kStopGraceSeconds;
    // A second stop does not shorten the grace: the boundary may be near.
    for (;;) {
      if (::sem_timedwait(&g_stop_asked, &until) == 0) continue;
      if (errno == ETIMEDOUT) break;
    }
    remove_temp(run);
    std::fprintf(
        stderr, "%s\n",
        stopped_sentence(run, stopped_by("by the user while a page was being read")).c_str());
    end_by_term();
  }).detach();
}

// A job that runs the audit as its checks step weighs its own stops (the
// first stop of a crawl leaves its checks running) and tells the audit to
// stop by writing who stopped it to `fd` and closing it; a job that ends
// without telling closes it too, and the audit stops all the same. The
// signals its process group receives are the job's, not the audit's.
// The job starts the audit with those signals blocked, so that none ends
// it before they are set aside here.
void listen_on(int fd) {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : {SIGTERM, SIGINT, SIGUSR1}) {
    std::signal(sig, SIG_IGN);
    sigaddset(&held, sig);
  }
  ::pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
  std::thread([fd] {
    std::string words;
    char buf[512];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        words.append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    ::close(fd);
    while (!words.empty() && (words.back() == '\n' || words.back() == ' ')) words.pop_back();
    g_stopped_by = words;
    ask_stop();
  }).detach();
}

// The AI review keeps what it read when stopped, so its storing after a
// stop is not cut short; its model call in flight ends by STOP.asked.
// `from` is the job's stop descriptor, or -1 for a stop by SIGTERM.
void listen_for_stop(const std::filesystem::path& run, bool cut_short, int from) {
  ::sem_init(&g_stop_asked, 0, 0);
  if (from >= 0) {
    listen_on(from);
  } else {
    struct sigaction sa {};
    sa.sa_handler = on_term;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
  }
  if (cut_short) watch_for_stuck_stop(run);
}

// The descriptor given to --stop-from, or -1 when none is.
int stop_descriptor(const std::string& text) {
  if (text.empty()) return -1;
  char* end = nullptr;
  long fd = std::strtol(text.c_str(), &end, 10);
  if (*end != 0 || fd < 0 || fd > 1024 || ::fcntl(static_cast<int>(fd), F_GETFD) < 0) {
    throw UsageError("--stop-from takes an open file descriptor, not \"" + text + "\"",
                     "bridge -m zelto_checks RUN --stop-from FD");
  }
  return static_cast<int>(fd);
}

OptionSpec spec(std::optional<std::string> fallback, std::string metavar = "") {
  OptionSpec s;
  s.default_value = std::move(fallback);
  s.metavar = std::move(metavar);
  return s;
}

int body(int argc, char** argv) {
  OptionParser p("zelto_checks");
  p.positional("run", "the crawl folder to audit", true);
  p.option("--list", "the definitions list (.json)", spec(default_list().string()));
  p.option("--export-definitions", "write the definitions of the implemented checks to FILE",
           spec(std::nullopt, "FILE"));
  p.option("--fields", "the fields to export, separated by commas", spec("title,accept,refA"));
  p.option("--engine-checks", "write the page's list of the checks this engine has to FILE",
           spec(std::nullopt, "FILE"));
  p.flag("--only-ai",
         // clang-format off
         "AI review: only the checks that rest on a local AI model, replacing their earlier result; Stop keeps what was read");
  // clang-format on
  p.option("--stop-from",
           "stop when file descriptor FD ends (what was written to it says who stopped)",
           spec(std::nullopt, "FD"));
  Options o = p.parse(argc, argv);
  std::string list = o.get("list");
  if (!o.get("engine_checks").empty()) {
    write_engine_checks(o.get("engine_checks"));
    return 0;
  }
  if (!o.get("export_definitions").empty()) {
    std::vector<std::string> fields;
    std::string text = o.get("fields");
    std::size_t i = 0;
    while (i <= text.size()) {
      std::size_t comma = std::min(text.find(',', i), text.size());
      if (comma > i) fields.push_back(text.substr(i, comma - i));
      i = comma + 1;
    }
    export_definitions(
        list == shipped_list().string() ? checklist_workbook() : std::filesystem::path(list),
        o.get("export_definitions"), fields);
    return 0;
  }
  std::string run = o.get("run");
  if (run.empty()) throw UsageError("give a crawl folder, or --export-definitions FILE", p.usage());
  MainOptions m;
  m.run = run;
  m.list = list;
  m.only_ai = o.flag("only_ai");
  m.stop = [] { return g_stop.load(); };
  listen_for_stop(m.run, !m.only_ai, stop_descriptor(o.get("stop_from")));
  try {
    main_run(m);
  } catch (const Stopped&) {
    remove_temp(m.run);
    std::fprintf(stderr, "%s\n", stopped_sentence(m.run, stopped_by("by the user")).c_str());
    end_by_term();
  }
  return 0;
}

}  // namespace

}  // namespace zelto::checks

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_checks", zelto::checks::body, argc, argv);
}
