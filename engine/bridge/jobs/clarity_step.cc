/*
 * Runs the Clarity read on the job's run folder and grades what it brought. The module's answer
 * tells failure from success, and the line left in the crawl database tells a full read from one
 * whose pull failed, so that line is fetched after the read.
 */
#include "clarity_step.h"

#include "core/sqlite.h"
#include "sources/clarity/clarity.h"

namespace zelto::bridge {

namespace {

// The line the Clarity read left in the crawl (`source_clarity`), or empty.
std::string clarity_line(Job& job) {
  try {
    sql::Db db(job.run_dir() / "crawl.sqlite", {.read_only = true, .create = false});
    auto row = db.query_one("SELECT value FROM settings WHERE key='source_clarity'");
    // A missing row, a null value and an unreadable database all give an empty line, which never
    // counts as a failed pull.
    return row && !(*row)[0].is_null() ? (*row)[0].as_text() : "";
  } catch (const std::exception&) {
    return "";
  }
}

// A pull that failed while earlier days are archived: the read said
// "today's day not read (why)".
constexpr std::string_view PULL_FAILED = "today's day not read (";

}  // namespace

bool clarity_connected(const std::string& start) {
  std::string host = clarity::bare_host(start);
  return !host.empty() && clarity::token_for(host).has_value();
}

Json run_clarity_as_step(Job& job, int step, int steps) {
  // Returns before the step is announced, so a step that is left neither shows nor starts a read.
  if (job.leave_step("Microsoft Clarity")) return "skipped";
  job.step(step, steps, "Microsoft Clarity");
  Json got;
  try {
    got = clarity::crawl(job.run_dir());
  } catch (const Error& e) {
    job.tag("@NOTE",
            {"clarity", std::string("Microsoft Clarity's visits were not read: ") + e.what()});
    return "failed";
  }
  const std::string line = clarity_line(job);
  // A missing "ok" counts as true. This test comes first, so {"ok": false} gives "failed" even
  // when the line also holds PULL_FAILED.
  if (got.is_object() && got.value("ok", true) == false) {
    job.tag("@NOTE", {"clarity", "Microsoft Clarity brought nothing: " + line + "."});
    got["outcome"] = "failed";
  } else if (line.find(PULL_FAILED) != std::string::npos) {
    job.tag("@NOTE", {"clarity",
                      "Microsoft Clarity's pull failed, so the crawl has only the "
                      "days archived before: " +
                          line + "."});
    got["outcome"] = "partial";
  } else if (got.is_object()) {
    got["outcome"] = "done";
  }
  return got;
}

}  // namespace zelto::bridge
