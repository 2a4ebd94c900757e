#include "render_step.h"

#include <cstdlib>

#include "child_step.h"
#include "frame/engine_folders.h"

namespace zelto::bridge {

double render_stall_s() {
  const char* v = std::getenv("ZELTO_RENDER_STALL_S");
  if (v && *v) {
    char* end = nullptr;
    double d = std::strtod(v, &end);
    if (end && *end == '\0' && d > 0) return d;
  }
  return 900;
}

RenderAsk render_ask(const std::string& mode) {
  RenderAsk a;
  if (mode.empty() || mode == "off" || mode == "0") return a;
  a.on = true;
  if (mode.size() > 1 && mode[0] == 'g' &&
      mode.find_first_not_of("0123456789", 1) == std::string::npos) {
    a.per_group = std::atoi(mode.c_str() + 1);
  }
  return a;
}

std::string run_render_as_step(Job& job, int step, int steps, const RenderAsk& ask) {
  if (job.leave_step("Rendering")) return "skipped";
  job.step(step, steps, "Rendering in Chrome");
  std::vector<std::string> words = {(app_dir() / "bridge").string(), "-m", "zelto_render",
                                    job.run_dir().string()};
  if (ask.per_group > 0) {
    words.push_back("--per-group");
    words.push_back(std::to_string(ask.per_group));
  }
  return run_child_step(
      job, words, {"Rendering", "rendering", "render", "Rendering in Chrome", render_stall_s()});
}

}  // namespace zelto::bridge
