/*
 * Finds out whether a crawl's job still runs and starts and supervises child processes, next to
 * the path, URL and exclusive-name helpers this needs. Liveness is read from the job.json in the
 * run folder and then checked against the process table, so nothing about jobs is kept in memory
 * here. run_to_end builds on spawn and drains the child's pipes until both close, then reaps it. A
 * caller that uses spawn directly gets only the pid, and the waiting is left to it.
 */
#include "jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "core/clock.h"
#include "core/files.h"
#include "core/site.h"
#include "core/text.h"
#include "core/url_split.h"
#include "crawl_access.h"
#include "folders/paths/child.h"
#include "folders/paths/paths.h"

namespace zelto::mcp {

const char* const URL_MESSAGE = "url is a site, for example https://example.com/";

fs::path bridge(const Context& ctx) {
  return ctx.here / "bridge";
}

fs::path module_library(const Context& ctx, const std::string& name) {
  return ctx.here / ("lib" + name + ".so");
}

std::string host_and_port(const std::string& url) {
  return site_of(url).address();
}

std::string site_url(const std::string& raw) {
  std::string url = strip(raw);
  if (url.find("://") == std::string::npos) url = "https://" + url;
  std::string host;
  try {
    host = host_and_port(url);
  } catch (const Error&) {
    throw ToolError(URL_MESSAGE);
  }
  bool scheme = url.starts_with("http://") || url.starts_with("https://");
  if (!scheme || host.find('.') == std::string::npos) throw ToolError(URL_MESSAGE);
  return url;
}

// The pid may be stored as an integer, a float or text; all three end up in n, and an unreadable
// record counts as no live job.
Json job_of(const Context& ctx, const std::string& crawl_id) {
  std::string text;
  if (!try_read_file(ctx.runs / crawl_id / "job.json", text)) return nullptr;
  Json record;
  try {
    record = loads(text);
  } catch (const Error&) {
    return nullptr;
  }
  if (!record.is_object() || !record.contains("pid")) return nullptr;
  const Json& pid = record["pid"];
  long long n = 0;
  if (pid.is_number_integer()) {
    n = pid.get<long long>();
  } else if (pid.is_number_float()) {
    n = static_cast<long long>(pid.get<double>());
  } else if (pid.is_string()) {
    try {
      std::size_t used = 0;
      n = std::stoll(strip(pid.get<std::string>()), &used);
      // stoll stops at the first non-digit: "12x" gives 12 with used at 2 of 3 characters, so it
      // is refused.
      if (used != strip(pid.get<std::string>()).size()) return nullptr;
    } catch (const std::exception&) {
      return nullptr;
    }
  } else {
    return nullptr;
  }
  // To kill, zero and negative numbers mean process groups, not one process.
  if (n <= 0) return nullptr;
  try {
    if (paths::stale_job(record)) return nullptr;
  } catch (const Error&) {
    return nullptr;
  }
  // Signal 0 delivers nothing and only tests for existence; EPERM means the process exists but
  // belongs to another user.
  if (::kill(static_cast<pid_t>(n), 0) == 0 || errno == EPERM) return record;
  return nullptr;
}

Json slots_now(const Context& ctx) {
  auto result = paths::run_child(bridge(ctx).string(), {"slots", "get"}, std::nullopt,
                                 std::chrono::seconds(60));
  if (!result) return nullptr;
  try {
    Json answer = loads(result->out);
    if (answer.is_object() && answer.empty()) return nullptr;
    return answer;
  } catch (const Error&) {
    return nullptr;
  }
}

namespace {

std::string numbered(const std::string& stem, int n) {
  return n == 1 ? stem : stem + "-" + std::to_string(n);
}

}  // namespace

fs::path make_folder_exclusive(const fs::path& dir, const std::string& stem) {
  for (int n = 1;; ++n) {
    fs::path p = dir / numbered(stem, n);
    // Creating is itself the test for a free name, so two processes cannot both take it. Only
    // EEXIST moves on to the next number; any other error would repeat forever.
    if (::mkdir(p.c_str(), 0755) == 0) return p;
    if (errno != EEXIST) {
      throw FileError("The folder " + p.string() + " cannot be created (" + std::strerror(errno) +
                      "); check that " + dir.string() + " exists and can be written.");
    }
  }
}

std::pair<int, fs::path> make_file_exclusive(const fs::path& dir, const std::string& stem,
                                             const std::string& ext) {
  for (int n = 1;; ++n) {
    fs::path p = dir / (numbered(stem, n) + ext);
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    // The caller owns the descriptor and must close it.
    if (fd >= 0) return {fd, p};
    if (errno != EEXIST) {
      throw FileError("The file " + p.string() + " cannot be created (" + std::strerror(errno) +
                      "); check that " + dir.string() + " exists and can be written.");
    }
  }
}

std::string tail_chars(const std::string& text, std::size_t n) {
  // Counting in code points keeps the cut from splitting a multi-byte character.
  std::u32string u = to_u32(repair_utf8(text));
  if (u.size() <= n) return from_u32(u);
  return from_u32(u.substr(u.size() - n));
}

pid_t spawn(const std::vector<std::string>& argv, int out_fd, int err_fd, bool own_session,
            const fs::path& cwd) {
  std::vector<char*> args;
  std::vector<std::string> copies = argv;
  // args points into copies, which must stay unchanged until execv.
  for (std::string& a : copies) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) {
    throw Error(std::string("A process cannot be started (") + std::strerror(errno) +
                "); close some programs and try again.");
  }
  if (pid == 0) {
    if (own_session) {
      ::setsid();
    } else {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      // If the parent died before prctl took effect, its death signal would never come; a changed
      // parent pid reveals that.
      if (::getppid() != parent) ::_exit(127);
    }
    int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

ChildEnd run_to_end(const Context& ctx, const std::vector<std::string>& argv,
                    std::chrono::seconds limit) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw Error(std::string("A pipe cannot be made (") + std::strerror(errno) + ").");
  }
  // The parent's write ends must be closed after this, or the reads below would never see the end
  // of the output.
  pid_t pid = spawn(argv, out[1], err[1], false, ctx.here);
  ::close(out[1]);
  ::close(err[1]);
  ChildEnd end;
  std::string err_text;
  // A UTF-8 character takes up to 4 bytes, so 3200 bytes hold 800 characters.
  const std::size_t keep = 800 * 4;
  double deadline = now() + static_cast<double>(limit.count());
  bool open_out = true, open_err = true;
  bool stopping = false;
  char buf[8192];
  while (open_out || open_err) {
    // poll skips a descriptor of -1, and its 200 ms timeout lets the deadline and cancellation be
    // checked while the child is silent.
    pollfd fds[2] = {{open_out ? out[0] : -1, POLLIN, 0}, {open_err ? err[0] : -1, POLLIN, 0}};
    ::poll(fds, 2, 200);
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        (i == 0 ? open_out : open_err) = false;
        continue;
      }
      // Output on stdout is read but dropped, so that the child never blocks on a full pipe.
      if (i == 1) {
        err_text.append(buf, static_cast<std::size_t>(n));
        // Trimming waits for more than 6400 bytes and cuts back to 3200, which avoids shifting the
        // text on every read.
        if (err_text.size() > 2 * keep) err_text.erase(0, err_text.size() - keep);
      }
    }
    // SIGTERM comes first, and the deadline is then reused as a 5 second grace period before
    // SIGKILL.
    if (!stopping && (now() > deadline || ctx.is_cancelled())) {
      end.timed_out = !ctx.is_cancelled();
      end.cancelled = ctx.is_cancelled();
      ::kill(pid, SIGTERM);
      stopping = true;
      deadline = now() + 5;
    } else if (stopping && now() > deadline) {
      ::kill(pid, SIGKILL);
    }
  }
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by SIGKILL (9) reports 137.
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  end.err_tail = tail_chars(err_text, 800);
  return end;
}

}  // namespace zelto::mcp
