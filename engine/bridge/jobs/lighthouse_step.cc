#include "lighthouse_step.h"

#include <cstdlib>
#include <cstring>

#include "child_step.h"
#include "core/sqlite.h"
#include "frame/engine_folders.h"
#include "render_step.h"

namespace zelto::bridge {

bool lighthouse_allowed() {
  const char* v = std::getenv("ZELTO_LIGHTHOUSE");
  return !(v && std::strcmp(v, "off") == 0);
}

namespace {

// A settings row the Lighthouse job left, or empty.
std::string stored_setting(Job& job, const std::string& key) {
  try {
    sql::Db db(job.run_dir() / "crawl.sqlite", {.read_only = true, .create = false});
    auto row = db.query_one("SELECT value FROM settings WHERE key=?", {key});
    return row && !(*row)[0].is_null() ? (*row)[0].as_text() : "";
  } catch (const std::exception&) {
    return "";
  }
}

// What the Lighthouse job left of why it measured nothing ("skipped: …"),
// or empty.
std::string skipped_why(Job& job) {
  const std::string said = stored_setting(job, "lighthouse");
  return said.starts_with("skipped: ") ? said.substr(9) : "";
}

}  // namespace

std::string run_lighthouse_as_step(Job& job, int step, int steps, int pages, bool left_only) {
  if (job.leave_step("Lighthouse")) return "skipped";
  job.step(step, steps, "Lighthouse");
  std::vector<std::string> words = {(app_dir() / "bridge").string(), "-m", "zelto_lighthouse",
                                    job.run_dir().string()};
  if (pages > 0) {
    words.push_back("--max");
    words.push_back(std::to_string(pages));
  }
  if (left_only) words.push_back("--left");
  std::string outcome = run_child_step(
      job, words, {"Lighthouse", "Lighthouse", "lighthouse", "Lighthouse", render_stall_s()});
  if (outcome != "done") return outcome;
  if (std::string why = skipped_why(job); !why.empty()) {
    job.tag("@NOTE", {"lighthouse", "Lighthouse measured no page: " + why + "."});
    return "not run";
  }
  // Its Chrome UX Report read failed: the job's note line said what failed.
  if (!stored_setting(job, "crux_failed").empty()) return "partial";
  return outcome;
}

}  // namespace zelto::bridge
