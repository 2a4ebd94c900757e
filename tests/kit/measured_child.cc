/*
 * Runs a piece of work in a forked child and reports how it ended and what it cost. The child
 * sends its text through a pipe and exits; the parent polls for its end, kills it at the limit,
 * and reads the pipe only afterwards. That order works because the text is cut to a length the
 * pipe can hold without a reader.
 */
#include "measured_child.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>

namespace zelto::testkit {

namespace {

// What the child says is kept short, so it never fills the pipe.
constexpr std::size_t kSaidKept = 4000;

// Repeats after short writes and gives up quietly on an error.
void write_all(int fd, const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

std::string read_all(int fd) {
  std::string out;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<std::size_t>(n));
  return out;
}

double seconds_of(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

Measured measure_child(const std::function<std::string()>& work, double limit_seconds) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("A pipe for the child could not be made.");
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("The measured child could not be forked.");
  if (pid == 0) {
    ::close(pipe_fds[0]);
    int code = 0;
    std::string said;
    try {
      said = work();
    } catch (const std::exception& e) {
      said = e.what();
      code = 1;
    }
    write_all(pipe_fds[1], said.substr(0, kSaidKept));
    ::_exit(code);
  }
  ::close(pipe_fds[1]);
  Measured out;
  auto until = start + std::chrono::duration<double>(limit_seconds);
  int status = 0;
  rusage usage{};
  for (;;) {
    // With WNOHANG the call returns 0 while the child still runs, so the loop can watch the clock
    // between polls.
    pid_t got = ::wait4(pid, &status, WNOHANG, &usage);
    if (got == pid) {
      out.finished = true;
      break;
    }
    // The second wait4 blocks until the killed child is reaped and fills in usage, so a run that
    // hit the limit still reports its CPU time and peak memory.
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  // Linux gives ru_maxrss in KiB: 2048 becomes 2,097,152 bytes.
  out.peak_bytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
  // A child ended by a signal of its own counts as finished but has no exit code, so it keeps -1,
  // as a child killed at the limit does.
  out.exit_code = out.finished && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  out.said = read_all(pipe_fds[0]);
  ::close(pipe_fds[0]);
  return out;
}

}  // namespace zelto::testkit
