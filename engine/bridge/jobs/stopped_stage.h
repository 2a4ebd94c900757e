// The stage of the crawl job's later steps (after the fetching, before the
// checks) that a stop came in. It is kept in the crawl's settings as
// `stopped_stage`, one of "rendering", "extra requests", "Lighthouse",
// "data sources" and "log file", with the stop's sentence as `stopped`, so
// that every reader of the crawl takes it for a stopped one; the steps left
// after it are not run, the checks and tickets run on what is stored, and a
// resume of a crawl with no URL left goes on at that stage: the steps
// before it are not run again, and the stage itself does only what it had
// left (the render job renders the pages not rendered, Lighthouse measures
// the pages not measured, Data Sources reads the sources not read).
//
// A pause ("finish later"), a quitting window and a terminal command that
// ended are stops too: the stage they came in is kept the same way.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "../frame/job_frame.h"

namespace zelto::bridge {

inline constexpr const char* RENDERING_STAGE = "rendering";
inline constexpr const char* EXTRA_STAGE = "extra requests";
inline constexpr const char* LIGHTHOUSE_STAGE = "Lighthouse";
// The crawl's "lighthouse" setting when it asked for Lighthouse and a stop
// before the step left it unrun ("skipped: " and why, as the Lighthouse
// job writes a step it skipped).
inline constexpr const char* LIGHTHOUSE_UNRUN =
    "skipped: asked for, did not run: the crawl was stopped before its Lighthouse step; Resume "
    "runs it";
inline constexpr const char* DATA_SOURCES_STAGE = "data sources";
inline constexpr const char* LOG_STAGE = "log file";

// The stage a resume of the crawl in `run_dir` goes on at: its recorded
// stopped stage when it has no URL left to fetch (or its kept URL limit is
// reached, so none will be), else empty (the resume fetches, and every
// later step runs).
std::string resume_stage(const std::filesystem::path& run_dir);

// Whether the steps of `stage` come before `resume_at` in the chain, so
// that they ran before the stop a resume goes on from.
bool ran_before_stop(std::string_view stage, std::string_view resume_at);

// Copies what a step wrote into a store still in its write-ahead log (a
// reader held it there as the crawl ended) into the database file, so a kill
// of the job and a lost -wal leave the steps that ended in the file.
void keep_in_file(const std::filesystem::path& run_dir);

// The later steps of one crawl job and the stop among them.
class LaterSteps {
 public:
  // `cut`: the crawl itself was stopped, so no later step runs.
  LaterSteps(Job& job, bool cut);

  // Whether the step `what` of `stage` runs: not after the crawl or an
  // earlier step was stopped (an "@SKIPPED" line says so unless `quiet`). A
  // stop that came between two steps is kept as the stage of this one.
  bool runs(const char* stage, const char* what, bool quiet = false);
  // After the step: a stop that came while it ran is kept as its stage.
  void ran(const char* stage, const char* what);

  // The stage a stop came in, or empty.
  const std::string& stage() const { return stage_; }
  // The stop's sentence ("by the user during Lighthouse; Resume continues
  // it"), empty without a stop in the later steps.
  const std::string& said() const { return said_; }

 private:
  void keep(const char* stage, const char* what);

  Job& job_;
  bool cut_;
  std::string stage_, said_, said_stage_;
};

// The crawl's later steps are about to run again: no stopped stage is left,
// nor a step ended as stuck (each such step keeps itself again).
void clear_stopped_stage(Job& job);

}  // namespace zelto::bridge
