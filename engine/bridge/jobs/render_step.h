// Page rendering as step 2 of the crawl chain: the render job
// ("bridge -m zelto_render RUN") runs as a process of this job's group, its
// lines passed on as they come. USR1 ends it ("@SKIPPED Rendering"), a step
// whose output stays still for render_stall_s() ends with "@STALL", and a
// finish-later stop skips it.
#pragma once

#include <string>

#include "../frame/job_frame.h"

namespace zelto::bridge {

// Seconds without an output line before the step is ended
// (ZELTO_RENDER_STALL_S, 900).
double render_stall_s();

// What "--render <mode>" asks: nothing for "off", "0" and empty; pages per
// page group for "g<N>"; every HTML page otherwise.
struct RenderAsk {
  bool on = false;
  int per_group = 0;
};
RenderAsk render_ask(const std::string& mode);

// "done", "not run" (no browser to render with), "partial" (it gave up on
// pages: how many and why in a note), "skipped", "stopped", "stalled" or
// "failed". The pages' requests go out at `rps` a second, the crawl's pace
// (0: the render job's own).
std::string run_render_as_step(Job& job, int step, int steps, const RenderAsk& ask, double rps);

}  // namespace zelto::bridge
