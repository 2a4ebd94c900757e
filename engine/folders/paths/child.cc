/*
 * Runs a program with an optional input text and collects its two outputs and exit status within
 * one time limit. run_child opens the channels, spawns the child, closes its own copies of the
 * child's ends, then lets exchange move the data and reap fetch the status, both against the same
 * deadline. Once the child is started, a failed step ends in kill_and_reap and an empty result, so
 * partial output is dropped. Descriptors belong to Fd objects, which close them on each way out.
 */
#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace zelto::paths {
namespace {

using Clock = std::chrono::steady_clock;

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Lets a raw descriptor be stored without closing one already held, so it is for an empty Fd.
  int* put() { return &fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipes {
  Fd in_parent, in_child;  // a socket pair, so a child that quits early
                           // gives EPIPE on send() instead of SIGPIPE
  Fd out_parent, out_child;
  Fd err_parent, err_child;
};

bool open_pipes(Pipes& p, bool with_input) {
  int fds[2];
  if (with_input) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    *p.in_parent.put() = fds[0];
    *p.in_child.put() = fds[1];
  } else {
    *p.in_child.put() = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (p.in_child.get() < 0) return false;
  }
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  *p.out_parent.put() = fds[0];
  *p.out_child.put() = fds[1];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  *p.err_parent.put() = fds[0];
  *p.err_child.put() = fds[1];
  return true;
}

pid_t spawn(const std::string& program, const std::vector<std::string>& args, Pipes& p) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 do not carry the close-on-exec flag, so the child keeps 0, 1 and 2
  // while the original pipe ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, p.in_child.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, p.out_child.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, p.err_child.get(), 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // A started program inherits the signal mask and the ignored signals, so both are reset for it.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  // The program is taken as a path, with no search of PATH; an error comes back as rc, not through
  // errno.
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

// Never negative, since poll takes a negative time as no limit; 0 makes it return at once.
int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Feeds the input and drains both outputs until the child closes them or
// the deadline passes. False on the deadline.
bool exchange(Pipes& p, std::string_view input, ChildResult& result, Clock::time_point deadline) {
  std::size_t sent = 0;
  // Closing the writing side now gives the child an immediate end of input instead of a wait.
  if (p.in_parent.get() >= 0 && input.empty()) shutdown(p.in_parent.get(), SHUT_WR);
  char buf[8192];
  while (p.out_parent.get() >= 0 || p.err_parent.get() >= 0) {
    pollfd fds[3];
    int n = 0;
    bool writing = p.in_parent.get() >= 0 && sent < input.size();
    if (writing) fds[n++] = {p.in_parent.get(), POLLOUT, 0};
    if (p.out_parent.get() >= 0) fds[n++] = {p.out_parent.get(), POLLIN, 0};
    if (p.err_parent.get() >= 0) fds[n++] = {p.err_parent.get(), POLLIN, 0};
    int ready = poll(fds, n, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == p.in_parent.get()) {
        // Sends what fits now and comes back for the rest, so the outputs are still drained in
        // between; a blocking send could leave parent and child waiting on each other.
        ssize_t w = send(p.in_parent.get(), input.data() + sent, input.size() - sent,
                         MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) sent += static_cast<std::size_t>(w);
        // A child that stopped reading, as EPIPE tells, counts as fully fed, and its output is
        // still collected.
        if (w < 0 && errno != EAGAIN && errno != EINTR) sent = input.size();
        if (sent == input.size()) shutdown(p.in_parent.get(), SHUT_WR);
        continue;
      }
      bool is_out = fds[i].fd == p.out_parent.get();
      ssize_t r = read(fds[i].fd, buf, sizeof buf);
      if (r > 0) {
        (is_out ? result.out : result.err).append(buf, static_cast<std::size_t>(r));
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        (is_out ? p.out_parent : p.err_parent).reset();
      }
    }
  }
  return true;
}

// Waits for the child's end until the deadline; -1 when it did not end.
int reap(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // A child ended by a signal gives 128 plus the signal's number: SIGKILL, 9, gives 137.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0 && errno != EINTR) return -1;
    // Tested after waitpid, so a child that has already ended is noticed even when the deadline
    // has passed.
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void kill_and_reap(pid_t pid) {
  kill(pid, SIGKILL);
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::optional<ChildResult> run_child(const std::string& program,
                                     const std::vector<std::string>& args,
                                     std::optional<std::string_view> input,
                                     std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  Pipes p;
  if (!open_pipes(p, input.has_value())) return std::nullopt;
  pid_t pid = spawn(program, args, p);
  if (pid < 0) return std::nullopt;
  // With the parent's copies left open, the output pipes would never report their end and exchange
  // would run to the deadline.
  p.in_child.reset();
  p.out_child.reset();
  p.err_child.reset();

  ChildResult result;
  if (!exchange(p, input.value_or(""), result, deadline)) {
    kill_and_reap(pid);
    return std::nullopt;
  }
  result.status = reap(pid, deadline);
  if (result.status < 0) {
    kill_and_reap(pid);
    return std::nullopt;
  }
  return result;
}

}  // namespace zelto::paths
