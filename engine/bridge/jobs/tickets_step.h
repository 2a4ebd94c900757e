// The tickets of a crawl's findings as one step of a job: the crawl, the
// re-fetch and the recheck jobs build them the same way once the checks
// have run.
#pragma once

#include <string>

#include "../frame/job_frame.h"

namespace zelto::bridge {

// Builds the tickets of the job's run folder as step `step` of `steps`:
// "done", "failed" (named in a note; the job still counts as done) or
// "skipped" when the job was asked to finish later or a stop ended
// its checks (said in an "@SKIPPED" line).
std::string run_tickets_step(Job& job, int step, int steps);

}  // namespace zelto::bridge
