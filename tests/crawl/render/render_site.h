// Helpers of the render tests: a run folder whose crawl database lists the
// pages to render, the render job run as the engine host runs it, the
// stored rows read back, and a chromium that maps made-up hosts to
// 127.0.0.1.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chrome_job.h"
#include "core/json.h"

namespace rendertest {

namespace fs = std::filesystem;

// A run folder holding crawl.sqlite with the start address and one HTML
// response (status 200) per address.
fs::path make_run(const std::string& name, const std::string& start,
                  const std::vector<std::string>& pages);

struct Row {
  std::string url, state, wait_mode, body_hash, final_url, asks, cookie_hosts, ext_resources;
  long long ms = 0, console_errors = 0, same = 0, third = 0, blocked = 0;
  std::optional<std::string> audit;
  std::optional<std::string> body;  // zstd frame
};
std::map<std::string, Row> rows(const fs::path& run);
std::string setting(const fs::path& run, const std::string& key);

// bridge -m zelto_render RUN args...
chrometest::Ran render(const fs::path& run, std::vector<std::string> args,
                       std::map<std::string, std::string> env = {},
                       std::function<void(const std::string&, pid_t)> on_line = {});

// A folder with a "chromium" that runs /usr/bin/chromium with
// --host-resolver-rules mapping every *.test host to 127.0.0.1; put it
// first on PATH.
fs::path mapped_chromium(const std::string& name);
std::string path_with(const fs::path& bin);

// Runs a shell command; its standard output.
std::string shell(const std::string& command);

}  // namespace rendertest
