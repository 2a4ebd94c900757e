// Lighthouse as a step of the crawl chain, after the crawl's rendering and
// extra requests and before the checks, which judge its reports: the
// Lighthouse job ("bridge -m zelto_lighthouse RUN") runs as a process of this
// job's group, its lines passed on as they come. USR1 ends it
// ("@SKIPPED Lighthouse"); a stop ends it with the pages it measured kept.
#pragma once

#include <string>

#include "../frame/job_frame.h"

namespace zelto::bridge {

// False when this engine's environment switches Lighthouse off
// (ZELTO_LIGHTHOUSE=off), as set-ups that crawl without judging speed do.
bool lighthouse_allowed();

// "done", "not run" (no Lighthouse or browser on this computer, said in a
// note), "partial" (its Chrome UX Report read failed for some addresses,
// said in the job's "crux" note and kept in the crawl's setting
// "crux_failed"), "skipped", "stopped", "stalled" or "failed". `pages` caps the pages
// audited (0: the job's own cap); `left_only` (a resume) measures only the
// sample's pages this crawl has not measured yet.
std::string run_lighthouse_as_step(Job& job, int step, int steps, int pages, bool left_only);

}  // namespace zelto::bridge
