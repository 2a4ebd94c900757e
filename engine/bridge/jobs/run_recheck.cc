// The recheck job: the checks run again on a stored crawl, with the
// property's current check switches.
//
//   recheck RUN
//
// Refused while a job works in that run; a stop ends the checks and keeps
// the findings of the previous run of the checks.
#include "audit/driver/checks_job.h"
#include "checks_step.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "folders/paths/paths.h"
#include "folders/runs/runs.h"
#include "frame/job_frame.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

int end_recheck(void* ctx) {
  return static_cast<Job*>(ctx)->stop_requested() ? 1 : 0;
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

}  // namespace

JobOutcome run_recheck(Job& job) {
  const Words& args = job.args();
  if (args.empty() || args[0].starts_with("-")) {
    throw UsageError("the run folder name is missing", "recheck RUN");
  }
  const std::string& run = args[0];
  fs::path dir = paths::run_folder(job.runs(), run);
  if (run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run + "\" to check again; choose a stored crawl.");
  }
  if (busy(dir)) {
    throw Error("The crawl \"" + run + "\" is running: stop it first, then run its checks again.");
  }
  ZeltoChecksJobFn checks = load_checks();
  if (!checks) throw NotYetError("running the checks again", "the audit module");
  job.open_run(run, runs::host_of_run(dir));
  job.step(1, 1, "Checks");
  ZeltoChecksHooks hooks{};
  hooks.ctx = &job;
  hooks.end_checks = end_recheck;
  int status = checks(dir.c_str(), &hooks);
  if (status == 1) throw Error(hooks.answer);
  bool stopped = status == 3;
  if (stopped) job.check_stop();
  return {Json{{"ok", !stopped}, {"run", run}, {"checks", stopped ? "stopped" : "done"}},
          stopped ? EXIT_STOPPED : 0};
}

}  // namespace zelto::bridge
