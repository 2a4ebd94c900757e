#include "render_step.h"

#include <cstdio>
#include <cstdlib>

#include "child_step.h"
#include "core/sqlite.h"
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

namespace {

// A rate as the render job's --rps reads it: "%g" keeps 20 and 2.5 short.
std::string rate_text(double rps) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", rps);
  return buf;
}

// What the render job left of why it rendered nothing ("skipped: …"), or
// empty.
std::string skipped_why(sql::Db& db) {
  auto row = db.query_one("SELECT value FROM settings WHERE key='render'");
  const std::string said = row && !(*row)[0].is_null() ? (*row)[0].as_text() : "";
  return said.starts_with("skipped: ") ? said.substr(9) : "";
}

// The pages the render job gave up on, as one sentence naming how many and
// why (the reason most of them share); empty when it gave up on none.
std::string given_up(sql::Db& db) {
  if (!db.has_table("rendered")) return "";
  const long long tried = db.scalar("SELECT count(*) FROM rendered").as_int();
  std::string parts, why;
  long long total = 0;
  for (const auto& row :
       db.query("SELECT state, count(*) FROM rendered WHERE state IN ('render_timeout', "
                "'render_error') GROUP BY state ORDER BY count(*) DESC")) {
    const long long n = row[1].as_int();
    total += n;
    parts += std::string(parts.empty() ? "" : ", ") + std::to_string(n) +
             (row[0].as_text() == "render_timeout" ? " timed out" : " failed");
  }
  if (total == 0) return "";
  auto common = db.query_one(
      "SELECT wait_mode FROM rendered WHERE state IN ('render_timeout', 'render_error') "
      "GROUP BY wait_mode ORDER BY count(*) DESC LIMIT 1");
  if (common && !(*common)[0].is_null()) {
    why = (*common)[0].as_text();
    // "load: TimeoutError: no response …": the reason after the mode and kind.
    if (auto at = why.rfind(": "); at != std::string::npos) why = why.substr(at + 2);
  }
  return "Rendering in Chrome gave up on " + std::to_string(total) + " of " +
         std::to_string(tried) + " pages (" + parts + (why.empty() ? "" : ": " + why) +
         "); the checks read their HTML as the crawl fetched it";
}

// After a stop: how many pages the rendering kept and what Resume renders.
void say_kept(Job& job) {
  try {
    sql::Db db(job.run_dir() / "crawl.sqlite", {.read_only = true, .create = false});
    if (!db.has_table("rendered")) return;
    const long long done =
        db.scalar("SELECT count(*) FROM rendered WHERE state='rendered'").as_int();
    auto row = db.query_one("SELECT value FROM settings WHERE key='render'");
    const std::string said = row && !(*row)[0].is_null() ? (*row)[0].as_text() : "";
    long long got = 0, of = 0;
    if (std::sscanf(said.c_str(), "stopped: %lld of %lld", &got, &of) != 2) return;
    job.tag("@NOTE",
            {"render", "Rendering in Chrome was stopped with " + std::to_string(done) +
                           (done == 1 ? " page" : " pages") + " rendered; Resume renders the " +
                           std::to_string(of - got) + " left."});
  } catch (const std::exception&) {
    // What was kept stays unsaid; the crawl's record still has it.
  }
}

// After the Stop dialog's Skip: the render job, ended as a stop ends it,
// recorded "stopped: 3 of 12 HTML pages rendered"; the crawl keeps it as
// skipped by the user instead ("skipped by the user: 3 of 12 HTML pages
// rendered"), so that its readers do not take the step for one a stop cut
// short.
void keep_as_skipped(Job& job) {
  try {
    sql::Db db(job.run_dir() / "crawl.sqlite", {.create = false});
    db.execute(
        "UPDATE settings SET value = 'skipped by the user: ' || substr(value, 10) "
        "WHERE key='render' AND value LIKE 'stopped: %'");
    db.commit();
  } catch (const std::exception& e) {
    job.note(std::string("The skip of the rendering could not be recorded in the crawl: ") +
             e.what() + "; it is listed as stopped.");
  }
}

}  // namespace

std::string run_render_as_step(Job& job, int step, int steps, const RenderAsk& ask, double rps) {
  if (job.leave_step("Rendering")) return "skipped";
  job.step(step, steps, "Rendering in Chrome");
  std::vector<std::string> words = {(app_dir() / "bridge").string(), "-m", "zelto_render",
                                    job.run_dir().string()};
  if (ask.per_group > 0) {
    words.push_back("--per-group");
    words.push_back(std::to_string(ask.per_group));
  }
  // The pages' requests go out at the crawl's own pace: the site was asked
  // for it (and its owner's word given above 3 a second).
  if (rps > 0) {
    words.push_back("--rps");
    words.push_back(rate_text(rps));
  }
  std::string outcome = run_child_step(
      job, words, {"Rendering", "rendering", "render", "Rendering in Chrome", render_stall_s()});
  if (outcome == "stopped") say_kept(job);
  if (outcome == "skipped") keep_as_skipped(job);
  if (outcome != "done") return outcome;
  try {
    sql::Db db(job.run_dir() / "crawl.sqlite", {.read_only = true, .create = false});
    if (std::string why = skipped_why(db); !why.empty()) {
      job.tag("@NOTE", {"render", "Rendering in Chrome did not run: " + why + "."});
      return "not run";
    }
    if (std::string said = given_up(db); !said.empty()) {
      job.tag("@NOTE", {"render", said + "."});
      return "partial";
    }
  } catch (const std::exception& e) {
    job.note(std::string("What the rendering did could not be read back: ") + e.what());
  }
  return outcome;
}

}  // namespace zelto::bridge
