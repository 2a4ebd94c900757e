#include "lighthouse_step.h"

#include <cstdlib>
#include <cstring>

#include "child_step.h"
#include "frame/engine_folders.h"
#include "render_step.h"

namespace zelto::bridge {

bool lighthouse_allowed() {
  const char* v = std::getenv("ZELTO_LIGHTHOUSE");
  return !(v && std::strcmp(v, "off") == 0);
}

std::string run_lighthouse_as_step(Job& job, int step, int steps, int pages, bool stopped) {
  if (job.leave_step("Lighthouse")) return "skipped";
  if (stopped) {
    job.tag("@SKIPPED", {"Lighthouse",
                         "the crawl was stopped; run Lighthouse on it from its run folder later"});
    return "skipped";
  }
  job.step(step, steps, "Lighthouse");
  std::vector<std::string> words = {(app_dir() / "bridge").string(), "-m", "zelto_lighthouse",
                                    job.run_dir().string()};
  if (pages > 0) {
    words.push_back("--max");
    words.push_back(std::to_string(pages));
  }
  return run_child_step(job, words,
                        {"Lighthouse", "Lighthouse", "lighthouse", "Lighthouse", render_stall_s()});
}

}  // namespace zelto::bridge
