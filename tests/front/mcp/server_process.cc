/*
 * Starts the engine host as a child process and talks to it through pipes. run_mcp feeds one
 * input, collects both output streams and reaps the child, while ServerProcess keeps the pipes
 * open for a conversation. There, output collects in buffer_ until next() can cut a whole line
 * from it, and next_reply() and request() build on that. pid_, in_ and out_ turn to -1 once
 * released, which is how the destructor knows what is left to end.
 */
#include "server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace zelto::mcp_test {

namespace {

std::string bridge_path() {
  return std::string(ZELTO_ENGINE_DIR) + "/app/bridge";
}

// Forks and runs the host with in, out and err as its descriptors 0, 1 and 2, returning the
// child's pid. With args {"serve"} and no prefix the command is the bridge path, -m, zelto_mcp,
// serve. execv does not search PATH, so a prefix must begin with a program's path. If the exec
// fails the child exits with 127.
pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& env, int in,
            int out, int err, const std::vector<std::string>& prefix = {}) {
  std::vector<std::string> argv = prefix;
  argv.insert(argv.end(), {bridge_path(), "-m", "zelto_mcp"});
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = ::fork();
  if (pid == 0) {
    // putenv keeps the pointer it is given, hence the copy. This runs in the child, so the test's
    // own environment stays as it was.
    for (const std::string& e : env) ::putenv(strdup(e.c_str()));
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> v;
    for (std::string& a : argv) v.push_back(a.data());
    v.push_back(nullptr);
    ::execv(v[0], v.data());
    ::_exit(127);
  }
  return pid;
}

std::string drain(int fd) {
  std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

}  // namespace

Ran run_mcp(const std::vector<std::string>& args, const std::string& input,
            const std::vector<std::string>& env) {
  int in[2], out[2], err[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child. A child that inherited the writing
  // end of its own input would never see that input end. The dup2 copies in start() do not carry
  // the flag.
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) {
    throw std::runtime_error("pipe");
  }
  // The child's ends are closed here right after the start, otherwise drain() would wait forever
  // for an end of file this process itself holds back.
  pid_t pid = start(args, env, in[0], out[1], err[1]);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::signal(SIGPIPE, SIG_IGN);
  (void)!::write(in[1], input.data(), input.size());
  ::close(in[1]);
  Ran r;
  r.out = drain(out[0]);
  r.err = drain(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A death by signal is reported the way a shell does it: SIGKILL, number 9, gives 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

ServerProcess::ServerProcess(const std::vector<std::string>& args,
                             const std::vector<std::string>& env,
                             const std::vector<std::string>& prefix) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC)) throw std::runtime_error("pipe");
  ::signal(SIGPIPE, SIG_IGN);
  // The server's standard error is the test's own, so its messages show up in the test output.
  pid_ = start(args, env, in[0], out[1], 2, prefix);
  ::close(in[0]);
  ::close(out[1]);
  in_ = in[1];
  out_ = out[0];
}

ServerProcess::~ServerProcess() {
  close_input();
  // The check matters: after wait() or exits_within() has reaped the child pid_ is -1, and
  // kill(-1) would signal every process this user may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
}

void ServerProcess::send_line(const std::string& line) {
  std::string text = line + "\n";
  // A line of megabytes goes through the pipe in many parts.
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t n = ::write(in_, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    // With SIGPIPE ignored, a server that is gone shows as a failed write. The rest of the line is
    // dropped silently, and the caller notices only when no answer comes.
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

void ServerProcess::send(const Json& message) {
  send_line(dumps(message));
}

std::optional<Json> ServerProcess::next(double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    std::size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      // One read can bring several lines. From "a\nb" this returns a and keeps b for the next
      // call.
      buffer_.erase(0, nl + 1);
      return loads(line);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The deadline is fixed on entry, so output arriving in pieces does not extend the wait.
    if (left.count() <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char buf[65536];
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    buffer_.append(buf, static_cast<std::size_t>(n));
  }
}

std::optional<Json> ServerProcess::next_reply(double seconds) {
  for (;;) {
    auto m = next(seconds);
    // An array is a batch of replies. An error whose id is null still has the key and counts as a
    // reply. Each skipped notification starts the wait of `seconds` afresh.
    if (!m || m->is_array() || m->contains("id")) return m;
  }
}

Json ServerProcess::request(const std::string& method, const Json& params, int id) {
  send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
  // Takes the first reply that comes without comparing its id, so no earlier request may still be
  // unanswered.
  auto reply = next_reply();
  if (!reply) throw std::runtime_error("no answer to " + method);
  return *reply;
}

void ServerProcess::initialize(const std::string& version) {
  request("initialize",
          {{"protocolVersion", version},
           {"capabilities", Json::object()},
           {"clientInfo", {{"name", "test"}, {"version", "1"}}}},
          0);
  send({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
}

void ServerProcess::close_input() {
  if (in_ >= 0) ::close(in_);
  // Makes a second call do nothing, as happens when wait() or the destructor follows.
  in_ = -1;
}

void ServerProcess::close_output() {
  if (out_ >= 0) ::close(out_);
  out_ = -1;
}

bool ServerProcess::exits_within(double seconds) {
  // A pidfd becomes readable when its process ends, so poll can wait for the exit with a time
  // limit, which waitpid lacks.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (fd < 0) throw std::runtime_error(std::string("pidfd_open: ") + std::strerror(errno));
  pollfd p{fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, static_cast<int>(seconds * 1000));
  } while (ready < 0 && errno == EINTR);
  ::close(fd);
  if (ready != 1) return false;
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return true;
}

int ServerProcess::wait() {
  close_input();
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace zelto::mcp_test
