/*
 * Starts a program as a child process with piped standard streams and gathers its output on
 * background threads while a test waits, signals or collects the result. Engine prepares a
 * temporary folder and an environment map, which run() and start() hand to a new JobProcess. Its
 * constructor spawns the child and starts one thread that feeds stdin and two that drain stdout
 * and stderr. The readers share their results with the waiting calls under mu_, and cv_ announces
 * new stdout. finish() reaps the child, joins the threads and builds the Answer.
 */
#include "engine_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "clean_home.h"
#include "scratch_folder.h"

extern char** environ;

namespace zelto::testing {
namespace fs = std::filesystem;

namespace {

std::string read_all(int fd) {
  std::string text;
  char buffer[8192];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return text;
}

}  // namespace

JobProcess::JobProcess(const Words& words, const std::map<std::string, std::string>& env,
                       const std::string& input, const std::string& program_path) {
  int out[2], err[2], in[2];
  if (::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC) || ::pipe2(in, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies at 0, 1 and 2 lose the close-on-exec flag, while the originals close at exec. A
  // child that kept in[1] open would never see its own stdin end.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child leads a new group numbered by its pid, so kill(-pid_) also reaches descendants in
  // that group. Ignored signals stay ignored across exec, and the feeder below makes this process
  // ignore SIGPIPE, hence the reset to default.
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);

  // The caller's home, base folders and Zelto settings never reach the
  // engine: it has only those the test gives it.
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string kv(*e);
    auto eq = kv.find('=');
    if (eq == std::string::npos) continue;
    std::string name = kv.substr(0, eq);
    if (name == "HOME" || name.starts_with("XDG_") || name.starts_with("ZELTO_")) continue;
    merged[name] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    // This marker removes an inherited variable; an empty string would still set it.
    if (v == "\x01unset") {
      merged.erase(k);
    } else {
      merged[k] = v;
    }
  }
  std::vector<std::string> env_text;
  for (const auto& [k, v] : merged) env_text.push_back(k + "=" + v);
  // The pointers go into env_text, so it must be complete first: a later push_back could move the
  // strings.
  std::vector<char*> envp;
  for (auto& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);

  const std::string program = program_path.empty() ? Engine::bridge_path() : program_path;
  std::vector<std::string> args = {program};
  args.insert(args.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  int rc = posix_spawn(&pid_, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(out[1]);
  ::close(err[1]);
  ::close(in[0]);
  if (rc != 0) throw std::runtime_error("cannot start " + program);
  out_fd_ = out[0];
  err_fd_ = err[0];
  int in_fd = in[1];
  // A large input can fill the pipe while the child is itself blocked writing, so stdin has its
  // own thread. With SIGPIPE ignored, a child that closes stdin early makes write fail and ends
  // the loop instead of killing the tests.
  feeder_ = std::thread([in_fd, input] {
    ::signal(SIGPIPE, SIG_IGN);
    std::size_t at = 0;
    while (at < input.size()) {
      ssize_t put = ::write(in_fd, input.data() + at, input.size() - at);
      if (put <= 0) break;
      at += static_cast<std::size_t>(put);
    }
    ::close(in_fd);
  });
  // Reads until every write end is closed, which is why the parent closed out[1] after the spawn.
  // part holds the unfinished line between reads: "ab\nc" then "d\n" gives ab and cd.
  out_reader_ = std::thread([this] {
    std::string part;
    char buffer[4096];
    while (true) {
      ssize_t got = ::read(out_fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      std::lock_guard g(mu_);
      out_.append(buffer, static_cast<std::size_t>(got));
      part.append(buffer, static_cast<std::size_t>(got));
      std::size_t nl;
      while ((nl = part.find('\n')) != std::string::npos) {
        lines_.push_back(part.substr(0, nl));
        part.erase(0, nl + 1);
      }
      cv_.notify_all();
    }
    std::lock_guard g(mu_);
    // A last line without a newline counts too. It is stored before out_done_ is set, so a waiter
    // scans it before giving up.
    if (!part.empty()) lines_.push_back(part);
    out_done_ = true;
    cv_.notify_all();
  });
  err_reader_ = std::thread([this] {
    std::string text = read_all(err_fd_);
    std::lock_guard g(mu_);
    err_ = text;
  });
}

JobProcess::~JobProcess() {
  // Destroying a thread that is still joinable would end the test program, so an unfinished job is
  // killed and goes through finish() for its joins.
  if (!finished_) {
    ::kill(-pid_, SIGKILL);
    finish(5s);
  }
}

std::optional<std::string> JobProcess::wait_line(
    const std::function<bool(const std::string&)>& match, std::chrono::milliseconds timeout) {
  // Scans from the first line on every call, so a line printed before the call matches too. match
  // runs with mu_ held and must not call out_lines().
  std::unique_lock lock(mu_);
  std::size_t seen = 0;
  auto until = std::chrono::steady_clock::now() + timeout;
  while (true) {
    for (; seen < lines_.size(); ++seen) {
      if (match(lines_[seen])) return lines_[seen];
    }
    if (out_done_) return std::nullopt;
    if (cv_.wait_until(lock, until) == std::cv_status::timeout) return std::nullopt;
  }
}

std::optional<std::string> JobProcess::wait_prefix(const std::string& prefix,
                                                   std::chrono::milliseconds timeout) {
  return wait_line([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, timeout);
}

void JobProcess::signal(int sig) const {
  ::kill(-pid_, sig);
}

Answer JobProcess::stop() {
  signal(SIGTERM);
  wait_line(
      [](const std::string& l) { return l.rfind("STEP ", 0) == 0 && l.ends_with(" Checks"); });
  signal(SIGTERM);
  return finish();
}

Answer JobProcess::finish(std::chrono::milliseconds timeout) {
  if (finished_) return answer_;
  auto until = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (true) {
    pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) break;
    if (std::chrono::steady_clock::now() > until) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  // The readers use out_fd_ and err_fd_, so they are joined before the descriptors close; joining
  // also makes err_ complete.
  out_reader_.join();
  err_reader_.join();
  feeder_.join();
  ::close(out_fd_);
  ::close(err_fd_);
  finished_ = true;
  std::lock_guard g(mu_);
  // Exit code 3 gives 3; a child killed by SIGKILL gives -9.
  answer_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  answer_.out = out_;
  answer_.err = err_;
  return answer_;
}

std::vector<std::string> JobProcess::out_lines() {
  std::lock_guard g(mu_);
  return lines_;
}

Engine::Engine() {
  root_ = zelto::testkit::temp_folder("zelto-bridge-test");
  data_ = root_ / "data";
  runs_ = root_ / "runs";
  fs::create_directories(data_);
  fs::create_directories(runs_);
  env_["ZELTO_DATA"] = data_.string();
  env_["ZELTO_RUNS"] = runs_.string();
  // A home, its base folders, the Trash and the downloads folder of the
  // test, never the user's.
  const fs::path home = root_ / "home";
  fs::create_directories(home);
  env_["HOME"] = home.string();
  env_["XDG_CONFIG_HOME"] = (home / ".config").string();
  env_["XDG_DATA_HOME"] = (root_ / "share").string();
  env_["XDG_CACHE_HOME"] = (home / ".cache").string();
  env_["XDG_STATE_HOME"] = (home / ".local" / "state").string();
  env_["ZELTO_DOWNLOADS"] = (root_ / "downloads").string();
  // Schedules go to a stand-in of systemctl and crontab, never the user's.
  env_["ZELTO_SYSTEMCTL"] = ZELTO_SCHEDULER_STANDIN;
  env_["ZELTO_CRONTAB"] = ZELTO_SCHEDULER_STANDIN;
  for (const char* name : zelto::testkit::UNPROMPTED_ADDRESSES)
    env_[name] = zelto::testkit::CLOSED_ADDRESS;
}

Engine::~Engine() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

std::string Engine::bridge_path() {
  return std::string(ZELTO_ENGINE_DIR) + "/app/bridge";
}

Answer Engine::run(const Words& words, const std::string& input) {
  JobProcess p(words, env_, input, program_);
  return p.finish();
}

std::unique_ptr<JobProcess> Engine::start(const Words& words) {
  return std::make_unique<JobProcess>(words, env_, "", program_);
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A final newline adds no empty line: "a\nb\n" gives a and b.
std::vector<std::string> file_lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(file_text(path));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace zelto::testing
