#include "chrome_job.h"

#include "proc_file.h"
#include "scratch_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>

extern char** environ;

namespace chrometest {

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

namespace {

struct Stat {
  char state = 0;
  int ppid = 0;
  int pgrp = 0;
};

std::optional<Stat> read_stat(int pid) {
  const std::string text = zelto::testkit::proc_text("/proc/" + std::to_string(pid) + "/stat");
  auto close = text.rfind(')');
  if (close == std::string::npos || text.size() < close + 4) return std::nullopt;
  std::istringstream rest(text.substr(close + 2));
  Stat s;
  rest >> s.state >> s.ppid >> s.pgrp;
  return s;
}

std::vector<int> all_pids() {
  std::vector<int> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
      out.push_back(std::stoi(name));
  }
  return out;
}

}  // namespace

fs::path scratch(const std::string& name) {
  return zelto::testkit::scratch_folder("zelto-crawl-chrome", name);
}

std::vector<int> group_members(int group) {
  std::vector<int> out;
  for (int pid : all_pids()) {
    auto s = read_stat(pid);
    if (s && s->pgrp == group && s->state != 'Z') out.push_back(pid);
  }
  return out;
}

char state_of(int pid) {
  auto s = read_stat(pid);
  return s ? s->state : 0;
}

int browser_group(int engine) {
  std::vector<int> pids = all_pids();
  for (int node : pids) {
    auto n = read_stat(node);
    if (!n || n->ppid != engine) continue;
    for (int b : pids) {
      auto s = read_stat(b);
      if (s && s->ppid == node && s->pgrp == b) return b;
    }
  }
  return 0;
}

int child_named(int parent, const std::string& name) {
  for (int pid : all_pids()) {
    auto s = read_stat(pid);
    if (!s || s->ppid != parent) continue;
    std::string comm = zelto::testkit::proc_text("/proc/" + std::to_string(pid) + "/comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm == name) return pid;
  }
  return 0;
}

Ran run_job(const JobOptions& o) {
  int out[2];
  if (::pipe(out) != 0) std::abort();
  fs::path err_file =
      fs::temp_directory_path() / ("zelto-crawl-chrome-err-" + std::to_string(::getpid()) + ".txt");
  int err_fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::vector<std::string> words;
  if (o.display) words = {"xvfb-run", "-a", "-s", "-screen 0 1280x800x24"};
  words.push_back((fs::path(ZELTO_ENGINE_DIR) / "app" / "bridge").string());
  words.insert(words.end(), o.args.begin(), o.args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  merged.erase("DISPLAY");
  merged.erase("WAYLAND_DISPLAY");
  for (const auto& [k, v] : o.env) merged[k] = v;
  std::vector<std::string> env_words;
  for (const auto& [k, v] : merged) env_words.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& w : env_words) envp.push_back(w.data());
  envp.push_back(nullptr);
  const char* program = o.display ? "/usr/bin/xvfb-run" : argv[0];
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);  // a job of its own, as the shell starts it
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    if (err_fd >= 0) ::dup2(err_fd, 2);
    ::execve(program, argv.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);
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
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      r.lines.push_back(line);
      if (o.on_line) o.on_line(line, pid);
    }
  }
  if (!pending.empty()) r.lines.push_back(pending);
  ::close(out[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  std::ifstream in(err_file);
  std::stringstream ss;
  ss << in.rdbuf();
  r.err = ss.str();
  fs::remove(err_file);
  return r;
}

}  // namespace chrometest
