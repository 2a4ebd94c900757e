// Microsoft Clarity as a step of the crawl chain, before the checks, which
// judge its rows: when a Clarity project is connected for the crawl's site,
// today's day is pulled when due and the merged window, devices and AI
// Visibility maps are written into the crawl (the module's `crawl`). A
// crawl of a site without a project has no such step.
#pragma once

#include <string>

#include "../frame/job_frame.h"
#include "core/json.h"

namespace zelto::bridge {

// True when a Clarity project is connected for the site of `start`.
bool clarity_connected(const std::string& start);

// The module's answer ({"ok", "host", "pages"}) with its "outcome": "done",
// "failed" (it brought nothing) or "partial" (the pull failed, the days
// archived before are kept), each but "done" named in a note; or "skipped"
// or "failed" when it did not run.
Json run_clarity_as_step(Job& job, int step, int steps);

}  // namespace zelto::bridge
