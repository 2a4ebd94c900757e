// The server log as a step of the crawl chain, after the crawl and before
// the checks, which judge it: the log the crawl was given ("--log FILE") is
// read against the new crawl by the logs job's own analysis and written as
// the crawl's logs.json. A finish-later stop skips it; a log that cannot be
// read is named in a note and the log checks say why they did not run.
#pragma once

#include <filesystem>
#include <string>

#include "../frame/job_frame.h"
#include "core/json.h"

namespace zelto::bridge {

// A stop of the crawl (the user's, the window's, or its starter gone) ends
// the reading within a few thousand records, and the step with it.
// {"outcome": "done", "failed", "stopped" or "skipped", "requests": the log's
// requests read, or null, and "note": what the step did not do (why the log
// was not read, or the bots' address lists it could not read), a sentence}.
Json run_server_log_as_step(Job& job, int step, int steps, const std::string& log);

// Keeps how a read of the server log against the crawl in `run_dir` ended
// with the crawl, where every door reads it: `failure` (a sentence) as the
// source's failed read, or, when empty, no failure.
void keep_log_outcome(const std::filesystem::path& run_dir, const std::string& failure);

}  // namespace zelto::bridge
