// Where the command finds the engine, and one-shot requests to the engine
// host: started in the engine folder with the command's own environment
// (no folder variable is added: the engine host finds the same data and
// runs folders as the window), its standard output the answer, the last
// line of its standard error the message of a failure.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

#include "child_process.h"
#include "commands.h"
#include "core/errors.h"
#include "core/text.h"

extern char** environ;

namespace zelto::cli {

namespace fs = std::filesystem;

namespace {

fs::path module_folder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&module_folder), &info) == 0 || !info.dli_fname) {
    return fs::current_path();
  }
  return fs::absolute(info.dli_fname).parent_path();
}

// Whether this command ignores Ctrl+C now (its job has given its result).
bool ignores_interrupts() {
  struct sigaction now {};
  return ::sigaction(SIGINT, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

}  // namespace

const fs::path& engine_folder() {
  static const fs::path home = module_folder().parent_path();
  return home;
}

const fs::path& bridge_path() {
  static const fs::path bridge = module_folder() / "bridge";
  return bridge;
}

bool stderr_is_tty() {
  static const bool tty = ::isatty(STDERR_FILENO) == 1;
  return tty;
}

Child spawn_engine(const std::vector<std::string>& words, bool job) {
  int out[2], err[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0 || (!job && ::pipe2(err, O_CLOEXEC) != 0)) {
    throw Error(std::string("The engine host could not be started: ") + std::strerror(errno) + ".");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, job ? out[1] : err[1], STDERR_FILENO);
  // A request's input is empty: the engine host reads its standard input to
  // the end for every request, which on a terminal would never come.
  if (!job) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, engine_folder().c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Once a job has given its result, this command ignores Ctrl+C
  // (run_job): a request it makes then, for the crawl's summary say,
  // ignores it too, in a process group of its own, so that the terminal's
  // Ctrl+C cannot end it and turn the job's result into "the engine
  // stopped".
  const bool shielded = !job && ignores_interrupts();
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  if (!shielded) sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  // A job leads a session and process group of its own, so the terminal's
  // Ctrl+C reaches only this command, which decides what the job gets.
  if (job) flags |= POSIX_SPAWN_SETSID;
  if (shielded) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
  }
  posix_spawnattr_setflags(&attr, flags);
  std::vector<std::string> argv_text = {bridge_path().string()};
  argv_text.insert(argv_text.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& w : argv_text) argv.push_back(w.data());
  argv.push_back(nullptr);
  // A job ends when this command does, even when it is killed outright.
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with("ZELTO_PARENT_PID=")) env_text.emplace_back(*e);
  if (job) env_text.push_back("ZELTO_PARENT_PID=" + std::to_string(::getpid()));
  // The run log names who started a job; one started from here, the terminal.
  const char* by = std::getenv("ZELTO_STARTED_BY");
  if (job && !(by && *by)) env_text.push_back("ZELTO_STARTED_BY=terminal");
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, bridge_path().c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(out[1]);
  if (!job) ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]);
    if (!job) ::close(err[0]);
    throw Error("The engine host " + bridge_path().string() + " could not be started (" +
                std::strerror(rc) + "); reinstall Zelto or build it with `make`.");
  }
  return Child{pid, out[0], job ? -1 : err[0]};
}

int wait_status(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return WEXITSTATUS(status);
}

std::string failure_line(std::string_view err) {
  std::vector<std::string> lines;
  std::string trimmed = strip(err);
  std::size_t start = 0;
  while (start <= trimmed.size()) {
    std::size_t end = trimmed.find('\n', start);
    if (end == std::string::npos) end = trimmed.size();
    lines.push_back(trimmed.substr(start, end - start));
    start = end + 1;
  }
  if (trimmed.empty() || lines.empty()) return "the engine stopped";
  std::string last = lines.back();
  if (!last.empty() && last.back() == '\r') last.pop_back();
  return last;
}

std::string bridge(const std::vector<std::string>& words) {
  Child child = spawn_engine(words, false);
  std::string out, err;
  pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
  int open = 2;
  char buf[1 << 16];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? out : err).append(buf, static_cast<std::size_t>(got));
    }
  }
  int status = wait_status(child.pid);
  if (status != 0) die(failure_line(err));
  return out;
}

namespace {

Json answer_json(const std::vector<std::string>& words) {
  std::string text = bridge(words);
  try {
    return loads(text);
  } catch (const Error&) {
    die("the engine's answer to \"" + words.front() +
        "\" is not JSON; run the command again, and reinstall Zelto if it keeps failing");
  }
}

}  // namespace

fs::path runs_dir() {
  Json answer = answer_json({"location", "get"});
  if (!answer.is_object() || !answer.contains("runs") || !answer["runs"].is_string()) {
    die("the engine did not say where the crawls are kept (no \"runs\" in its answer)");
  }
  return answer["runs"].get<std::string>();
}

Json all_crawls() {
  Json sites = answer_json({"sites"});
  Json crawls = Json::array();
  if (sites.is_null()) return crawls;
  if (!sites.is_array()) die("the engine's list of sites is not a list");
  for (const Json& site : sites) {
    if (!site.is_object() || !site.contains("crawls") || !site["crawls"].is_array()) {
      die("a site in the engine's list of sites has no list of crawls");
    }
    for (const Json& c : site["crawls"]) crawls.push_back(c);
  }
  return crawls;
}

}  // namespace zelto::cli
