// The audit of a stored crawl as one step of a job: the crawl, import,
// re-fetch and recheck jobs run the audit the same way (checks_process.h)
// and read its end the same way; the AI review job and a crawl asked for
// its AI review run the review the same way.
#pragma once

#include <string>

#include "../frame/job_frame.h"
#include "audit/driver/checks_job.h"

namespace zelto::bridge {

// The audit module's AI review entry, or nullptr when this engine has no
// audit module; throws when the module is there and does not load.
ZeltoChecksJobFn load_checks(const char* entry = "zelto_checks_review");

// Runs the checks on the job's run folder as step `step` of `steps`:
// "done", "stopped", "failed" (with an @NOTE saying why) or "skipped" when
// the engine has no audit module.
std::string run_checks_as_step(Job& job, int step, int steps);

// Runs the AI review (the checks that rest on the AI reader) on the job's
// run folder as step `step` of `steps`: 0 when it read to its end, 3 when a
// stop ended it (what was read is stored), 1 when it failed (`why` holds
// the sentence). Throws NotYetError when the engine has no audit module.
int run_review_as_step(Job& job, int step, int steps, std::string& why);

}  // namespace zelto::bridge
