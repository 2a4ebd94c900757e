// The check command line and the stop signal.
//
//   bridge -m zelto_checks RUN [--list FILE] [--only-ai]
//   bridge -m zelto_checks --export-definitions FILE [--list FILE] [--fields a,b]
//   bridge -m zelto_checks --engine-checks FILE
#include <semaphore.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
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

volatile std::sig_atomic_t g_stop = 0;
sem_t g_stop_asked;  // posted by the handler: sem_post is safe in one

// Only sets flags (both lock-free) and posts the semaphore: the AI
// reader's call in flight sees STOP.asked within a few milliseconds and
// ends itself.
void on_term(int) {
  g_stop = 1;
  reader::STOP.asked.store(true);
  ::sem_post(&g_stop_asked);
}

void wait_on(sem_t* sem) {
  while (::sem_wait(sem) != 0 && errno == EINTR) {
  }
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
    std::fprintf(stderr, "%s\n",
                 stopped_sentence(run, "by the user while a page was being read").c_str());
    end_by_term();
  }).detach();
}

// The AI review keeps what it read when stopped, so its storing after a
// stop is not cut short; its model call in flight ends by STOP.asked.
void listen_for_stop(const std::filesystem::path& run, bool cut_short) {
  ::sem_init(&g_stop_asked, 0, 0);
  if (cut_short) watch_for_stuck_stop(run);
  struct sigaction sa {};
  sa.sa_handler = on_term;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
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
  m.stop = [] { return g_stop != 0; };
  listen_for_stop(m.run, !m.only_ai);
  try {
    main_run(m);
  } catch (const Stopped&) {
    remove_temp(m.run);
    std::fprintf(stderr, "%s\n", stopped_sentence(m.run, "by the user").c_str());
    end_by_term();
  }
  return 0;
}

}  // namespace

}  // namespace zelto::checks

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_checks", zelto::checks::body, argc, argv);
}
