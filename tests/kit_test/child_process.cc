/*
 * Forks a program with its stdout and stderr sent to two files in a temporary folder, so a child
 * that prints a lot cannot stall on a pipe nobody reads. pid_ ties the methods together: it is
 * positive while the child is still to be reaped and -1 once wait() has collected it, which keeps
 * signal() and the destructor away from a process number the system may have given to another
 * process.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace zelto::testkit {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "zelto-kit-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("A temporary folder could not be made.");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
  std::string out = (folder_.path() / "out").string(), err = (folder_.path() / "err").string();
  pid_ = fork();
  if (pid_ == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the destructors and stdio buffers copied from the
    // parent, and wait() then reports 127.
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void ChildProcess::signal(int sig) const {
  if (pid_ > 0) kill(pid_, sig);
}

int ChildProcess::wait(double timeout_seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  while (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() > until) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

std::string ChildProcess::out() const {
  return slurp(folder_.path() / "out");
}
std::string ChildProcess::err() const {
  return slurp(folder_.path() / "err");
}

Finished run_to_end(const std::string& program, const std::vector<std::string>& args,
                    double timeout_seconds) {
  ChildProcess child(program, args);
  int status = child.wait(timeout_seconds);
  // Both files are read before child goes out of scope, since its folder is removed with it.
  return {status, child.out(), child.err()};
}

}  // namespace zelto::testkit
