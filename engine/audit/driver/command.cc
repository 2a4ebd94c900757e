// The check command line and the stop signal.
//
//   bridge -m zelto_checks RUN [--list FILE] [--only-ai]
//   bridge -m zelto_checks --export-definitions FILE [--list FILE] [--fields a,b]
//   bridge -m zelto_checks --engine-checks FILE
#include <csignal>
#include <cstdio>
#include <system_error>

#include "core/options.h"
#include "driver.h"
#include "sources/ai_reader/ai_reader.h"

namespace zelto::checks {

namespace {

volatile std::sig_atomic_t g_stop = 0;

// Only sets flags (both lock-free): the AI reader's call in flight sees
// STOP.asked within a few milliseconds and ends itself.
void on_term(int) {
  g_stop = 1;
  reader::STOP.asked.store(true);
}

void listen_for_stop() {
  struct sigaction sa {};
  sa.sa_handler = on_term;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
}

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
  listen_for_stop();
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
