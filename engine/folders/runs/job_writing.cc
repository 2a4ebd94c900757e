// Whether a live job of another process holds a crawl whose database a
// killed writer left mid-write.
#include <unistd.h>

#include "core/errors.h"
#include "folders/paths/paths.h"
#include "run_files.h"
#include "runs.h"

namespace zelto::runs {

// Gives the sentence to show when the crawl is still being written, or an empty string when no
// other live job stands in the way. The folder that holds db is taken as the run folder.
std::string job_writing(const fs::path& db) {
  const fs::path run_dir = db.parent_path();
  const Json job = read_json_file(run_dir / "job.json");
  if (!job.is_object()) return "";
  try {
    // An Error thrown while the job is checked counts as no running job.
    if (!paths::job_running(job)) return "";
  } catch (const Error&) {
    return "";
  }
  const Json pgid = job.value("pgid", Json());
  // A job in the caller's own process group does not block it. A job without an integer pgid can't
  // be matched, so it is reported.
  if (pgid.is_number_integer() && pgid.get<long long>() == static_cast<long long>(::getpgrp()))
    return "";
  const Json kind = job.value("kind", Json());
  const Json pid = job.value("pid", Json());
  return "The crawl " + run_dir.filename().string() + " is being written by its " +
         (kind.is_string() ? kind.get<std::string>() + " " : std::string()) + "job" +
         (pid.is_number_integer() ? " (process " + std::to_string(pid.get<long long>()) + ")"
                                  : std::string()) +
         ", which is still running; it can be read once that job ends.";
}

}  // namespace zelto::runs
