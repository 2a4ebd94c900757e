// The demo site crawled and audited by the engine host as `make run` does:
// with the extra requests after the crawl, the second origin as the site's
// other host, the demo's IndexNow key in the data folder's secret file and
// the www. form of 127.0.0.1 resolved to the demo server.
#pragma once

#include <filesystem>
#include <string>

namespace zelto::testkit {

struct DemoCrawl {
  std::filesystem::path run;  // the run folder, under home/runs
  std::string output;         // the engine host's lines
  int status = -1;
};

// A text quoted for the shell.
std::string shell_quote(const std::string& s);

// The engine host of engine_dir as a shell command, with the demo's
// environment: the data and runs folders under home, home as HOME and the
// root of its XDG folders, the www. form of 127.0.0.1 resolved to port.
std::string engine_env(const std::filesystem::path& engine_dir, int port,
                       const std::filesystem::path& home);

// Runs cmd through the shell; gives its output and exit status (run empty).
DemoCrawl run_command(const std::string& cmd);

// Crawls url (served on port; other is the second origin) with the engine
// host of engine_dir into home/runs and home/data, with Lighthouse on at
// most lighthouse_pages pages (0: Lighthouse off), and the crawl's further
// options (" --render on"). Throws zelto-free std::runtime_error when the
// crawl names no run folder.
DemoCrawl crawl_demo(const std::filesystem::path& engine_dir, const std::string& url, int port,
                     const std::string& other, const std::filesystem::path& home,
                     int lighthouse_pages = 0, const std::string& more = "");

// As `make run` does after the crawl: writes the written decisions file
// (every "{{origin}}" replaced by origin, the served origin without its last
// slash) into the crawl's run folder, adds the demo's Search Console export
// beside it (search-console-pages.csv, its origin replaced the same way) to
// the crawl as a downloaded report, and runs the checks again.
DemoCrawl recheck_with_decisions(const std::filesystem::path& engine_dir, const DemoCrawl& crawled,
                                 const std::filesystem::path& decisions, const std::string& origin,
                                 int port, const std::filesystem::path& home);

}  // namespace zelto::testkit
