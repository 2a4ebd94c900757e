// The engine jobs that run on this computer, found from the job.json files
// of the runs folder. A record counts only when its process is alive, runs
// the engine host, started when the record says (so a reused process id is
// never taken for the job) and still leads the process group it names; only
// such a group may be signalled.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "core/json.h"

namespace zelto::bridge {

struct RunningJob {
  Json record;                // job.json as written by the job frame
  long long pid = 0;          // the job's process
  long long pgid = 0;         // its process group, as the system reports it now
  double started = 0;         // the record's start time
  std::filesystem::path dir;  // its run folder
};

// Running jobs, oldest first.
std::vector<RunningJob> running_jobs(const std::filesystem::path& runs);

// The resident memory of a job, in megabytes: its process, every process
// of its group `pgid` (0 for none), and every process these started, such
// as the browser program and Chrome in their own groups.
long long job_memory_mb(long long pid, long long pgid);

}  // namespace zelto::bridge

namespace zelto::bridge {
// The entry of one job in the "running" answer.
Json running_entry(const RunningJob& job);
}  // namespace zelto::bridge
