// The problem report: one ZIP file in the downloads folder that the user
// looks at and sends; nothing leaves the computer by itself. Every text in
// it passes the run log's secret masking. It holds about.txt (versions and
// system), the chosen crawl's log and state files, its RESULT line, the
// scheduler log's last 500 lines and a README; never the crawl's pages, its
// database, its stored HTML or keys.
#pragma once

#include <filesystem>
#include <string>

#include "core/json.h"

namespace zelto::problem_report {

struct Folders {
  std::filesystem::path runs;  // the crawls
  std::filesystem::path data;  // the data folder (scheduler.log)
  std::string version;         // the engine's version, written in about.txt
};

// {"crawls": [{run, host, started_at, state, files, log}]}, newest first.
Json crawls(const std::filesystem::path& runs);

// Makes the report for `run` (or for no crawl when empty) with the details
// of `input` ({"app", "lang", "online"}, JSON); answers {"name", "bytes",
// "path"}. Throws Error with a sentence for a run that is not there.
Json make(const std::string& run, const std::string& input, const Folders& folders);

}  // namespace zelto::problem_report
