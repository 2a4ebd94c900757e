// Lighthouse as a step of the crawl chain, after the crawl's rendering and
// extra requests and before the checks, which judge its reports: the
// Lighthouse job ("bridge -m zelto_lighthouse RUN") runs as a process of this
// job's group, its lines passed on as they come. USR1 ends it
// ("@SKIPPED Lighthouse"), and a finish-later stop or a stopped crawl skips it.
#pragma once

#include <string>

#include "../frame/job_frame.h"

namespace zelto::bridge {

// False when this engine's environment switches Lighthouse off
// (ZELTO_LIGHTHOUSE=off), as set-ups that crawl without judging speed do.
bool lighthouse_allowed();

// "done", "skipped", "stalled" or "failed". `pages` caps the pages audited
// (0: the job's own cap).
std::string run_lighthouse_as_step(Job& job, int step, int steps, int pages, bool stopped);

}  // namespace zelto::bridge
