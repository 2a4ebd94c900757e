/*
 * Runs child processes for tests: a Python server that lives as long as its object, and commands
 * that run to their end with a given environment. Both start through spawn, which sends their
 * output to files; the constructor waits for a port number in one of these, while run_with_env
 * reads them once the process has ended.
 */
#include "google_standin_process.h"

#include "core/endpoints.h"
#include "port_wait.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zelto::testkit {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so requests() is an empty list until the log
// exists.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>* env,
            const fs::path& out, const fs::path& err) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // posix_spawn takes null-terminated pointer arrays. These point into the caller's strings, which
  // must stay alive until the call returns. It does not search PATH, so argv[0] has to be a path.
  std::vector<char*> a, e;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  if (env) {
    for (const auto& s : *env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
  }
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, a.data(), env ? e.data() : environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

}  // namespace

GoogleStandIn::GoogleStandIn(const fs::path& dir, std::vector<std::string> options) : dir_(dir) {
  fs::create_directories(dir);
  std::vector<std::string> argv = {"/usr/bin/python3",
                                   std::string(ZELTO_SOURCE_DIR) + "/tests/kit/google_standin.py",
                                   dir.string()};
  argv.insert(argv.end(), options.begin(), options.end());
  // No env is passed, so the child inherits this process's environment. Its standard output
  // becomes the port file read below.
  pid_ = spawn(argv, nullptr, dir / "port", dir / "stand-in-stderr.txt");
  if (std::string port = wait_for_port(pid_, dir / "port"); !port.empty())
    base_ = "https://127.0.0.1:" + port;
  if (base_.empty()) {
    throw std::runtime_error("The Google stand-in did not start: " +
                             slurp(dir / "stand-in-stderr.txt"));
  }
}

GoogleStandIn::~GoogleStandIn() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::vector<nlohmann::ordered_json> GoogleStandIn::requests() const {
  std::vector<nlohmann::ordered_json> out;
  std::istringstream lines(slurp(dir_ / "requests.jsonl"));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) out.push_back(nlohmann::ordered_json::parse(line));
  }
  return out;
}

void loopback_only_endpoints() {
  for (const auto& e : ENDPOINTS) {
    std::string name = "ZELTO_ENDPOINT_" + std::string(e.name);
    // The last argument overwrites a value that is already set. Children started with an inherited
    // environment see it too.
    setenv(name.c_str(), "https://127.0.0.1:9", 1);
  }
}

Finished run_with_env(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const fs::path& scratch) {
  fs::create_directories(scratch);
  pid_t pid = spawn(argv, &env, scratch / "stdout.txt", scratch / "stderr.txt");
  int status = 0;
  ::waitpid(pid, &status, 0);
  Finished f;
  // A child ended by signal 9 gives 137, as a shell would report it.
  f.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  f.out = slurp(scratch / "stdout.txt");
  f.err = slurp(scratch / "stderr.txt");
  return f;
}

}  // namespace zelto::testkit
