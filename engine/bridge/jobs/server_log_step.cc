#include "server_log_step.h"

#include "core/errors.h"
#include "core/sqlite.h"
#include "sources/client/source_store.h"
#include "sources/logs/logs.h"

namespace zelto::bridge {

void keep_log_outcome(const std::filesystem::path& run_dir, const std::string& failure) {
  constexpr std::string_view SOURCE = "logs";
  sql::Db db(run_dir / "crawl.sqlite", {.busy_timeout = 30, .create = false});
  if (failure.empty()) {
    sources::forget_failure(db, SOURCE);
  } else {
    sources::read_failed(db, SOURCE, "the read failed: " + failure);
  }
  db.commit();
}

namespace {

// keep_log_outcome, a failure to keep it said by the step.
void keep_outcome(Job& job, const std::string& failure) {
  try {
    keep_log_outcome(job.run_dir(), failure);
  } catch (const std::exception& e) {
    job.tag("@NOTE", {"logs", std::string("The server log's outcome was not kept with the "
                                          "crawl, so only this step says it: ") +
                                  e.what()});
  }
}

}  // namespace

Json run_server_log_as_step(Job& job, int step, int steps, const std::string& log) {
  Json out = {{"outcome", "skipped"}, {"requests", nullptr}};
  if (job.leave_step("Server log")) return out;
  job.step(step, steps, "Reading the server log");
  try {
    if (!std::filesystem::is_regular_file(log)) {
      throw Error("no such file: " + log + " (name a log file, plain, gzip or zip, not a folder).");
    }
    logs::AnalysisOptions options;
    options.stop = [&job] { return job.stop_requested(); };
    Json summary = logs::analyse(job.run_dir(), log, options);
    out["outcome"] = "done";
    keep_outcome(job, "");
    out["requests"] =
        summary.is_object() && summary.contains("requests") ? summary["requests"] : Json(nullptr);
    // Lists that could not be read leave some bots unverified: the step says
    // which and how to get them.
    if (summary.is_object() && summary.contains("lists_note")) {
      out["note"] = summary["lists_note"];
      job.tag("@NOTE", {"logs", summary["lists_note"].get<std::string>()});
    }
  } catch (const logs::Stopped&) {
    // The crawl was stopped in this step: the chain keeps it as the step
    // a resume goes on from, and the log checks wait for that resume.
    out["outcome"] = "stopped";
    out["note"] =
        "The server log was not read to its end: the crawl was stopped while it was read, so the "
        "log checks do not run on this crawl until it is resumed.";
    job.tag("@NOTE", {"logs", out["note"].get<std::string>()});
  } catch (const std::exception& e) {
    out["note"] = std::string(
                      "The server log was not read, so the log checks do not run on "
                      "this crawl: ") +
                  e.what();
    job.tag("@NOTE", {"logs", out["note"].get<std::string>()});
    out["outcome"] = "failed";
    std::string why = e.what();
    while (!why.empty() && why.back() == '.') why.pop_back();
    keep_outcome(job, "the server log " + log + " was not read: " + why);
  }
  return out;
}

}  // namespace zelto::bridge
