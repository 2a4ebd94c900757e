/*
 * Starts programs with posix_spawn and moves data through their pipes until they end. spawn hands
 * back a Child whose descriptors now belong to the caller. collect and relay use up a whole Child:
 * they drain both output streams and only then wait, since a child blocked on a full pipe would
 * never exit. A caller that wants lines gives a descriptor to read_lines, which closes it, and
 * calls wait_for itself.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "core/text.h"

extern char** environ;

namespace zelto::shell {
namespace {

constexpr std::size_t kReadBuffer = 8192;

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Owns both ends and closes whichever it still holds, so a throw halfway through spawn leaks
// nothing. -1 marks an end that was never opened or was handed on.
struct Pipe {
  int read = -1, write = -1;
  void open() {
    int fds[2];
    // Close-on-exec keeps these ends out of children that other threads start meanwhile; a stray
    // copy of a write end would hold back the end of file. The dup2 copies made for the child do
    // not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw SpawnError(std::strerror(errno));
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    close_fd(read);
    close_fd(write);
  }
};

// The pointers lead into `items`, which must outlive the result and stay unchanged. The null at
// the end closes the array as posix_spawn expects.
std::vector<char*> c_strings(const std::vector<std::string>& items) {
  std::vector<char*> out;
  out.reserve(items.size() + 1);
  for (const auto& s : items) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// Writes all of `data`; false when the pipe broke.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part: of 10 bytes with 4 written, the last 6 go round again.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Blocks SIGPIPE on the calling thread: a write to a reader that has
// already gone fails with EPIPE instead of ending the program.
void block_sigpipe() {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
}

// Reads a child's standard output and error until both end, handing each
// chunk read to take(stream, bytes), stream 0 the output and 1 the error.
template <class Take>
void drain(int out, int err, Take take) {
  // Both streams are polled together, because a child that fills one pipe while only the other is
  // read would stall for ever.
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    int n = ::poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, a hang-up or an error too: the read then returns what is left,
      // 0 or a failure, and the last two close the stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ::close(fds[i].fd);
        // poll skips entries with a negative descriptor, so the other stream can go on alone.
        fds[i].fd = -1;
        --open;
      } else {
        take(i, std::string_view(buffer, static_cast<std::size_t>(got)));
      }
    }
  }
  for (auto& p : fds)
    if (p.fd >= 0) ::close(p.fd);
}

}  // namespace

Child spawn(const ProcessSpec& spec) {
  Pipe in, out, err;
  if (spec.stdin_pipe) in.open();
  out.open();
  err.open();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (spec.stdin_pipe)
    posix_spawn_file_actions_adddup2(&actions, in.read, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, 1);
  posix_spawn_file_actions_adddup2(&actions, err.write, 2);
  if (!spec.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, spec.cwd.c_str());
  // Descriptors the window's libraries opened without close-on-exec stay here.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (spec.new_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    // Group 0 means the child's own pid becomes the group id, which is why a job's pid can be used
    // to signal its whole group.
    posix_spawnattr_setpgroup(&attr, 0);
  }
  // The child starts with no signal blocked and default handling for all, so it does not inherit a
  // SIGPIPE blocked by block_sigpipe.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, flags);

  Words argv_words;
  argv_words.push_back(spec.program.string());
  argv_words.insert(argv_words.end(), spec.args.begin(), spec.args.end());
  auto argv = c_strings(argv_words);
  auto envp = c_strings(spec.env);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, spec.program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself instead of setting errno.
  if (rc != 0) throw SpawnError(std::strerror(rc));

  Child child;
  child.pid = pid;
  // Swapping leaves -1 in the pipes, so their destructors close just the child's ends here. With
  // the write ends gone from this process, reading can reach the end of file once the child's side
  // is closed.
  std::swap(child.in, in.write);
  std::swap(child.out, out.read);
  std::swap(child.err, err.read);
  return child;
}

Exit wait_for(pid_t pid) {
  Exit exit;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  // The default Exit has waited false, so ok() is false when the wait fails.
  if (r != pid) return exit;
  exit.waited = true;
  if (WIFEXITED(status)) {
    exit.exited = true;
    exit.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exit.signal = WTERMSIG(status);
  }
  return exit;
}

Finished collect(Child child, const std::string& input) {
  std::thread feeder;
  if (child.in >= 0) {
    int fd = child.in;
    child.in = -1;
    feeder = std::thread([fd, &input] {
      block_sigpipe();
      // A broken pipe is no error here: a child may exit without reading all its input. `input` is
      // held by reference, which the join below makes valid.
      write_all(fd, input);
      ::close(fd);
    });
  }
  Finished done;
  std::string* sinks[2] = {&done.out, &done.err};
  drain(child.out, child.err, [&](int i, std::string_view bytes) { sinks[i]->append(bytes); });
  if (feeder.joinable()) feeder.join();
  done.exit = wait_for(child.pid);
  return done;
}

Relayed relay(Child child, int sink) {
  block_sigpipe();
  Relayed done;
  drain(child.out, child.err, [&](int i, std::string_view bytes) {
    if (i == 1) {
      done.err.append(bytes);
    } else if (!done.reader_gone && !write_all(sink, bytes)) {
      // Set once, so the signal is sent once. Later output is still read and dropped, so the child
      // cannot block on a full pipe while it ends.
      done.reader_gone = true;
      ::kill(child.pid, SIGTERM);
    }
  });
  if (child.in >= 0) ::close(child.in);
  done.exit = wait_for(child.pid);
  return done;
}

void read_lines(int fd, const std::function<void(std::string&&)>& each) {
  std::string pending;
  char buffer[kReadBuffer];
  auto deliver = [&](std::string&& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!is_valid_utf8(line)) return false;
    each(std::move(line));
    return true;
  };
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // An unfinished last line is delivered at a true end of file, not after a read error.
      if (got == 0 && !pending.empty()) deliver(std::move(pending));
      break;
    }
    std::size_t start = pending.size();
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t from = 0;
    bool stop = false;
    // The search starts at the newly added bytes, as the older ones hold no line feed. With "ab"
    // pending and "c\nd" read, it starts at 2, finds the line feed at 3, delivers "abc" and leaves
    // "d".
    for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = from) {
      if (!deliver(pending.substr(from, nl - from))) {
        stop = true;
        break;
      }
      from = nl + 1;
    }
    if (stop) break;
    pending.erase(0, from);
  }
  ::close(fd);
}

std::vector<std::string> current_environment() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

}  // namespace zelto::shell
