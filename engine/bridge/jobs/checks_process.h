// The audit of a stored crawl as a process of the job's group
// ("bridge -m zelto_checks RUN --stop-from 3"), so that the frame can end
// it: a stop the job counts as the end of its checks is written to the
// audit's stop descriptor, and the audit ends at its next page or group, or
// past its grace (a page whose reading takes minutes) without storing
// anything. Either way the job then ends as after any stop of its checks:
// the crawl is kept, the findings of an earlier audit stay, and the site
// lock goes with the job.
#pragma once

#include <filesystem>
#include <string>

#include "../frame/job_frame.h"

namespace zelto::bridge {

struct AuditEnd {
  int status = 0;      // 0: the audit ran to its end; 3: a stop ended it; 1: it failed
  std::string answer;  // the sentence of a stop or of a failure
};

// Runs the audit of `run` to its end, or until `ends` says the job's stops
// so far end its checks.
AuditEnd run_audit(Job& job, const std::filesystem::path& run, bool (*ends)(const Job&));

}  // namespace zelto::bridge
