// The AI review job: the checks that rest on the AI reader run again on a
// stored crawl, replacing their earlier results; every other check keeps
// its stored result.
//
//   aireview RUN
//
// Refused while a job works in that run. A stop ends the model call in
// flight at once; the review then stores what was read and records that it
// was stopped.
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

bool busy(const fs::path& dir) {
  try {
    Json job = loads(read_file(dir / "job.json"));
    return job.is_object() && paths::job_running(job);
  } catch (const Error&) {
    return false;
  }
}

}  // namespace

JobOutcome run_aireview(Job& job) {
  const Words& args = job.args();
  if (args.empty() || args[0].starts_with("-")) {
    throw UsageError("the run folder name is missing", "aireview RUN");
  }
  const std::string& run = args[0];
  fs::path dir = paths::run_folder(job.runs(), run);
  if (run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run + "\" to review; choose a stored crawl.");
  }
  if (busy(dir)) {
    throw Error("The crawl \"" + run + "\" is running: stop it first, then run the AI review.");
  }
  if (!load_checks()) throw NotYetError("the AI review", "the audit module");
  job.open_run(run, runs::host_of_run(dir));
  std::string why;
  int status = run_review_as_step(job, 1, 1, why);
  if (status == 1) throw Error(why);
  bool stopped = status == 3;
  if (stopped) job.check_stop();
  return {Json{{"ok", true}, {"run", run}, {"review", stopped ? "stopped" : "done"}},
          stopped ? EXIT_STOPPED : 0};
}

}  // namespace zelto::bridge
