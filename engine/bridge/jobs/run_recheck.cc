// The recheck job: the checks run again on a stored crawl, with the
// property's current check switches, and its tickets are built again.
//
//   recheck RUN [--sources] [--dataforseo CAP]
//
// With "--sources" every source the site has connected is read into the
// crawl first, each through the sources command (sources_step.h), and the
// reports the site keeps in place of a connection after them; with
// "--dataforseo CAP" DataForSEO too, within that cap in US dollars.
// Refused while a job works in that run; a stop ends the checks and keeps
// the findings of the previous run of the checks.
#include <cstdlib>
#include <optional>

#include "checks_process.h"
#include "checks_step.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "folders/paths/paths.h"
#include "folders/runs/runs.h"
#include "frame/job_frame.h"
#include "kept_imports_step.h"
#include "sources_step.h"
#include "tickets_step.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr const char* USAGE = "recheck RUN [--sources] [--dataforseo CAP]";
constexpr double CAP_MIN = 0.5;
constexpr double CAP_MAX = 50;

struct Ask {
  std::string run;
  bool sources = false;
  std::optional<double> dataforseo;
};

// The recheck has nothing to keep but its checks: its first stop ends them.
bool first_stop(const Job& job) {
  return job.stop_requested();
}

bool busy(const fs::path& dir) {
  Json job;
  try {
    job = loads(read_file(dir / "job.json"));
  } catch (const Error&) {
    return false;
  }
  try {
    return job.is_object() && paths::job_running(job);
  } catch (const Error&) {
    return false;
  }
}

double cap_of(const std::string& text) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(v >= CAP_MIN && v <= CAP_MAX)) {
    throw UsageError("--dataforseo takes a cap in US dollars from 0.5 to 50, not \"" + text + "\"",
                     USAGE);
  }
  return v;
}

// The crawl's start address, which names the site whose sources are read.
std::string start_of(const fs::path& dir) {
  sql::Db db(dir / "crawl.sqlite", {.read_only = true, .create = false});
  auto row = db.query_one("SELECT value FROM settings WHERE key='start'");
  std::string start = row ? (*row)[0].as_text() : "";
  if (start.empty()) {
    throw Error("The crawl \"" + dir.filename().string() +
                "\" names no start address, so its site's sources cannot be read; run its "
                "checks without them.");
  }
  return start;
}

Ask read_words(const Words& args) {
  if (args.empty() || args[0].starts_with("-")) {
    throw UsageError("the run folder name is missing", USAGE);
  }
  Ask ask{args[0]};
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& w = args[i];
    if (w == "--sources") {
      ask.sources = true;
    } else if (w == "--dataforseo" && i + 1 < args.size()) {
      ask.dataforseo = cap_of(args[++i]);
    } else if (w.starts_with("--dataforseo=")) {
      ask.dataforseo = cap_of(w.substr(13));
    } else {
      throw UsageError("\"" + w + "\" is not an option of the recheck", USAGE);
    }
  }
  return ask;
}

}  // namespace

JobOutcome run_recheck(Job& job) {
  Ask ask = read_words(job.args());
  const std::string& run = ask.run;
  fs::path dir = paths::run_folder(job.runs(), run);
  if (run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run + "\" to check again; choose a stored crawl.");
  }
  if (busy(dir)) {
    throw Error("The crawl \"" + run + "\" is running: stop it first, then run its checks again.");
  }
  if (!load_checks()) throw NotYetError("running the checks again", "the audit module");
  job.open_run(run, runs::host_of_run(dir));
  SourcePlan plan;
  if (ask.sources || ask.dataforseo) plan = plan_sources(start_of(dir), ask.dataforseo);
  const int steps = static_cast<int>(plan.read.size()) + 2;
  Json sources = nullptr;
  if (ask.sources || ask.dataforseo) {
    sources = run_source_steps(job, plan, 1, steps);
    merge_outcomes(sources, apply_kept_imports(job));
  }
  job.step(steps - 1, steps, "Checks");
  AuditEnd end = run_audit(job, dir, first_stop);
  if (end.status == 1) throw Error(end.answer);
  bool stopped = end.status == 3;
  if (stopped) job.check_stop();
  Json tickets = stopped ? Json("skipped") : Json(run_tickets_step(job, steps, steps));
  Json result{{"ok", !stopped},
              {"run", run},
              {"checks", stopped ? "stopped" : "done"},
              {"tickets", tickets}};
  if (!sources.is_null()) result["sources"] = sources;
  return {result, stopped ? EXIT_STOPPED : 0};
}

}  // namespace zelto::bridge
