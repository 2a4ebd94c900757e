// What the crawl-control tools share: the engine host and module paths, the
// host key of a site, the live job of a crawl, the engine host's free slots,
// the site URL check, exclusive file and folder names, and child processes
// that never see the server's standard input or output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "mcp.h"

namespace zelto::mcp {

// The engine host's executable in the engine folder.
fs::path bridge(const Context& ctx);
// The library of an engine module (zelto_crawl...) in the engine folder.
fs::path module_library(const Context& ctx, const std::string& name);

// The lower-case host without one leading "www.", with ":port" unless the
// port is 0, 80 or 443; "" without an authority.
std::string host_and_port(const std::string& url);

// A site URL as start_crawl and watch take it: blanks removed, "https://"
// put in front when there is no "://"; ToolError unless it is http(s) with a
// host holding a ".".
std::string site_url(const std::string& raw);
extern const char* const URL_MESSAGE;

// The job record of the crawl's live job, or null.
Json job_of(const Context& ctx, const std::string& crawl_id);

// The engine host's "slots get" answer, or null.
Json slots_now(const Context& ctx);

// A new folder or file under `dir` named `stem` + `ext`, or stem-2, stem-3…
// when taken; created exclusively. Returns its path.
fs::path make_folder_exclusive(const fs::path& dir, const std::string& stem);
// Returns an open descriptor (O_WRONLY) and the path.
std::pair<int, fs::path> make_file_exclusive(const fs::path& dir, const std::string& stem,
                                             const std::string& ext);

// The last `n` characters of text (UTF-8 repaired first).
std::string tail_chars(const std::string& text, std::size_t n);

// A child process started with stdin from /dev/null and stdout/stderr to
// `out_fd`/`err_fd` (never the server's own). With `own_session` it gets a
// session of its own and outlives the server; otherwise it dies with it.
pid_t spawn(const std::vector<std::string>& argv, int out_fd, int err_fd, bool own_session,
            const fs::path& cwd);

// Runs a child to its end with stdout and stderr captured (only their last
// 800 characters kept), stopping it when `limit` passes or ctx is cancelled.
struct ChildEnd {
  int status = 0;  // exit status; 128 + signal when a signal ended it
  bool timed_out = false;
  bool cancelled = false;
  std::string err_tail;
};
ChildEnd run_to_end(const Context& ctx, const std::vector<std::string>& argv,
                    std::chrono::seconds limit);

}  // namespace zelto::mcp
