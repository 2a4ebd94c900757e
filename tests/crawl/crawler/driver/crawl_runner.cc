/*
 * Starts the engine host as a child process, gathers its output and exit status, and holds back a
 * test server's answers until a test lets them go. run_bridge blocks its caller until the child's
 * output ends, handing over each complete line as it arrives. That callback can signal the child
 * or open a Gate, while the Gate's hook waits on the server's side; the Gate's mutex guards the
 * state they share.
 */
#include "crawl_runner.h"

#include "scratch_folder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace crawltest {

namespace fs = std::filesystem;

bool Ran::has(const std::string& prefix) const {
  return !starting(prefix).empty();
}

std::vector<std::string> Ran::starting(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

fs::path bridge_path() {
  return fs::path(ZELTO_ENGINE_DIR) / "app" / "bridge";
}

fs::path demo_site() {
  return fs::path(ZELTO_SOURCE_DIR) / "demo" / "site";
}

fs::path scratch(const std::string& name) {
  return zelto::testkit::scratch_folder("zelto-crawl-driver", name);
}

void Gate::arm(int free, std::string prefix) {
  std::lock_guard lock(mutex_);
  free_ = free;
  prefix_ = std::move(prefix);
  seen_ = 0;
  open_ = false;
}

void Gate::open() {
  {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  opened_.notify_all();
}

std::function<void(const zelto::testkit::RecordedRequest&)> Gate::hook() {
  return [this](const zelto::testkit::RecordedRequest& request) {
    std::unique_lock lock(mutex_);
    // The path is tested first, so requests outside the prefix are not counted. With free_ at 2,
    // the third matching request is the first one held.
    if (request.path().rfind(prefix_, 0) != 0 || ++seen_ <= free_) return;
    // Waiting releases the mutex, so open() and other requests can get in.
    opened_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; });
  };
}

Ran run_bridge(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
               const OnLine& on_line) {
  int out[2];
  if (::pipe(out) != 0) std::abort();
  // Standard error goes to a file, so there is one pipe to drain and a talkative child cannot
  // stall on a second. The name depends only on this process's id, so calls must follow one
  // another.
  fs::path err_file =
      fs::temp_directory_path() / ("zelto-crawl-driver-err-" + std::to_string(::getpid()) + ".txt");
  // Everything the child needs is made before fork(): the test process has
  // server threads, so the child may only call async-signal-safe functions.
  int err_fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::vector<std::string> words = {bridge_path().string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers look into the strings of `words`, which must not change from here until
  // execve().
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : env) merged[k] = v;
  std::vector<std::string> env_words;
  for (const auto& [k, v] : merged) env_words.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& w : env_words) envp.push_back(w.data());
  envp.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    if (err_fd >= 0) ::dup2(err_fd, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // The parent also drops its copy of the write end; while that stayed open, read() would never
  // report the end.
  if (err_fd >= 0) ::close(err_fd);
  ::close(out[1]);
  Ran r;
  std::string pending;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    // One read may bring several lines or part of one: "ab\ncd" yields "ab" and leaves "cd" for
    // the next read.
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      r.lines.push_back(line);
      // The child is not reaped until after the loop, so pid still names it here.
      if (on_line) on_line(line, pid);
    }
  }
  // A last piece without a newline is kept but not passed to on_line.
  if (!pending.empty()) r.lines.push_back(pending);
  ::close(out[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  // A child killed by SIGKILL (9) gives 137; one whose execve() failed gives 127.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  std::ifstream in(err_file);
  std::stringstream ss;
  ss << in.rdbuf();
  r.err = ss.str();
  fs::remove(err_file);
  return r;
}

}  // namespace crawltest
