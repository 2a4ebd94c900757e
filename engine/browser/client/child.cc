#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "client.h"
#include "folders/paths/paths.h"

extern char** environ;

namespace zelto::browser {

namespace {

constexpr double kCloseWait = 3.0;  // seconds the child gets to close the browser
constexpr double kTermWait = 2.0;   // and then to end after TERM
constexpr const char* kNoNode =
    "browser automation is unavailable on this computer because Node.js (the program node) is "
    "not installed; install Node.js and try again.";

double monotonic_s() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::filesystem::path child_script() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&child_script), &info) && info.dli_fname) {
    return std::filesystem::path(info.dli_fname).parent_path() / "browser" / "main.js";
  }
  return "browser/main.js";
}

Child::Child(ChildOptions options) : options_(std::move(options)) {
  if (options_.script.empty()) options_.script = child_script();
  auto node = paths::find_program("node");
  if (!node) throw Unavailable(kNoNode);
  if (!std::filesystem::is_regular_file(options_.script)) {
    throw Unavailable(
        "browser automation is unavailable on this computer because the engine's browser program "
        "is missing (" +
        options_.script.string() + "); reinstall Zelto.");
  }
  // The child's standard input is a socket so that a write to a child that
  // went away fails with EPIPE instead of raising SIGPIPE in the engine.
  int in[2], out[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 ||
      ::pipe2(out, O_CLOEXEC) != 0) {
    throw Unavailable("browser automation is unavailable on this computer: " +
                      std::string(std::strerror(errno)) + ".");
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[1], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A group of its own: the signals the shell sends to the engine's job
  // (TERM, INT, USR1, STOP) never reach the child; it follows the engine
  // by watching it.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGTERM, SIGINT, SIGUSR1, SIGPIPE, SIGHUP}) sigaddset(&defaults, s);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string program = *node, script = options_.script.string();
  std::vector<char*> argv = {program.data(), script.data(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(in[1]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[0]);
    ::close(out[0]);
    throw Unavailable(
        "browser automation is unavailable on this computer because node could not "
        "be started: " +
        std::string(std::strerror(rc)) + ".");
  }
  pid_ = pid;
  in_ = in[0];
  out_ = out[0];
  ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
}

Child::~Child() {
  try {
    close();
  } catch (...) {
  }
}

void Child::write_line(const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::send(in_, line.data() + done, line.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) gone("the browser program stopped reading its requests");
    done += static_cast<std::size_t>(n);
  }
}

// Waits up to wait_ms for output and appends what is there. False at the
// end of the output.
bool Child::read_some(int wait_ms) {
  if (eof_) return false;
  pollfd p{out_, POLLIN, 0};
  int r = ::poll(&p, 1, wait_ms);
  if (r < 0 && errno != EINTR) return false;
  if (r <= 0) return true;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n > 0) {
      pending_.append(buf, static_cast<std::size_t>(n));
      if (pending_.size() > options_.max_line && pending_.find('\n') == std::string::npos) {
        gone("the browser program sent an answer longer than " +
             std::to_string(options_.max_line >> 20) + " MiB");
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    eof_ = true;
    return false;
  }
}

std::optional<Json> Child::next_line() {
  while (true) {
    auto nl = pending_.find('\n');
    if (nl == std::string::npos) return std::nullopt;
    std::string line = pending_.substr(0, nl);
    pending_.erase(0, nl + 1);
    if (line.empty()) continue;
    try {
      return loads(line);
    } catch (const ParseError&) {
      // Not a line of the protocol (a stray print): passed over.
    }
  }
}

bool Child::pump() {
  if (pid_ <= 0) return false;
  bool open = read_some(0);
  drain();
  return open;
}

namespace {

Reply reply_of(const Json& j) {
  Reply r;
  r.ok = j.value("ok", false);
  if (r.ok) {
    r.value = j.contains("value") ? j["value"] : Json();
  } else {
    r.kind = j.value("kind", std::string("error"));
    r.name = j.value("name", std::string());
    r.message = j.value("message", std::string("The browser request failed."));
  }
  return r;
}

}  // namespace

// One line from the child: an event, a reply awaited by send(), or the
// reply call() waits for; anything else (a late reply) is passed over.
void Child::dispatch(Json j) {
  if (j.contains("event")) {
    if (options_.on_event) options_.on_event(j);
    return;
  }
  if (!j.contains("id") || !j["id"].is_number_integer()) return;
  long long id = j["id"].get<long long>();
  auto it = waiting_.find(id);
  if (it != waiting_.end()) {
    auto done = std::move(it->second);
    waiting_.erase(it);
    done(reply_of(j));
    return;
  }
  if (id == sync_id_) sync_reply_ = std::move(j);
}

void Child::drain() {
  while (auto j = next_line()) dispatch(std::move(*j));
}

// The reply to request id when it has come; events on the way are handed
// over, and late replies to requests that timed out are passed over.
std::optional<Json> Child::take_reply(long long id) {
  sync_id_ = id;
  drain();
  if (sync_reply_ && (*sync_reply_)["id"] == id) {
    auto r = std::move(sync_reply_);
    sync_reply_.reset();
    return r;
  }
  return std::nullopt;
}

long long Child::send(const std::string& op, Json args, std::function<void(Reply)> done) {
  if (pid_ <= 0 || eof_) throw BrowserError("gone", "The browser program is not running.");
  long long id = next_id_++;
  Json req = Json::object();
  req["id"] = id;
  req["parallel"] = true;
  req["op"] = op;
  req["args"] = std::move(args);
  waiting_[id] = std::move(done);
  write_line(dumps(req, {.ensure_ascii = false, .compact = true}) + "\n");
  return id;
}

void Child::forget(long long id) {
  waiting_.erase(id);
}

void Child::attach(http::AsyncClient& loop) {
  attached_ = &loop;
  loop.watch(out_, [this] {
    bool open = read_some(0);
    drain();
    if (!open) {
      // The child ended: every request still waiting fails.
      attached_->unwatch(out_);
      auto waiting = std::move(waiting_);
      waiting_.clear();
      for (auto& [id, done] : waiting) {
        Reply r;
        r.kind = "gone";
        r.message = "The browser stopped working: the browser program ended.";
        done(r);
      }
    }
  });
}

void Child::wait_on_poll(const std::function<bool()>& got, double deadline) {
  while (!got()) {
    double left = deadline - monotonic_s();
    if (left <= 0 || !read_some(static_cast<int>(std::min(left, 0.25) * 1000) + 1)) return;
  }
}

void Child::wait_on_loop(const std::function<bool()>& got, double deadline) {
  http::AsyncClient& loop = *options_.loop;
  struct Unwatch {
    http::AsyncClient& loop;
    int fd;
    ~Unwatch() { loop.unwatch(fd); }
  } guard{loop, out_};
  loop.watch(out_, [this] { read_some(0); });
  // While a descriptor is watched the loop waits at most a short turn, so
  // the deadline is seen without a timer of its own.
  loop.run_until([&] { return got() || eof_ || monotonic_s() >= deadline; });
}

void Child::detach() {
  if (!attached_) return;
  attached_->unwatch(out_);
  attached_ = nullptr;
}

Json Child::call(const std::string& op, Json args, double timeout_s) {
  if (pid_ <= 0) throw BrowserError("gone", "The browser program is not running.");
  long long id = next_id_++;
  Json req = Json::object();
  req["id"] = id;
  req["op"] = op;
  req["args"] = std::move(args);
  write_line(dumps(req, {.ensure_ascii = false, .compact = true}) + "\n");
  const double deadline = monotonic_s() + timeout_s;
  std::optional<Json> reply;
  auto got = [&] {
    if (!reply) reply = take_reply(id);
    return reply.has_value();
  };
  if (attached_) {
    attached_->run_until([&] { return got() || eof_ || monotonic_s() >= deadline; });
  } else if (options_.loop) {
    wait_on_loop(got, deadline);
  } else {
    wait_on_poll(got, deadline);
  }
  if (!got()) {
    if (eof_) gone("the browser program ended while the request \"" + op + "\" was waiting");
    throw BrowserError("timeout", "The browser did not answer the request \"" + op + "\" within " +
                                      std::to_string(static_cast<int>(timeout_s)) + " seconds.");
  }
  Reply r = reply_of(*reply);
  if (r.ok) return r.value;
  throw BrowserError(r.kind, r.message, r.name);
}

Json Child::launch(const LaunchOptions& o) {
  Json how = o.launch ? *o.launch : paths::chrome_launch();
  Json args = Json::object();
  args["launch"] = how;
  args["headless"] = o.headless;
  args["start_minimized"] = o.start_minimized;
  // A channel that does not start is tried once more by the executable found.
  if (how.contains("channel")) {
    if (auto path = paths::chrome_path()) args["fallback_path"] = *path;
  }
  try {
    return call("launch", args, 90);
  } catch (const BrowserError& e) {
    if (e.kind != "launch" && e.kind != "timeout") throw;
    throw BrowserError("launch", std::string(paths::CHROME_NAME) + " could not be started on " +
                                     std::string(paths::THIS) + " (" + e.what() +
                                     "); check that it is installed and starts on its own.");
  }
}

void Child::reap(double wait_s) {
  const double deadline = monotonic_s() + wait_s;
  while (pid_ > 0) {
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
      pid_ = -1;
      return;
    }
    if (monotonic_s() >= deadline) return;
    // Keeps the pipe drained so that the child never blocks on a full one.
    read_some(20);
    pending_.clear();
  }
}

void Child::close() {
  if (pid_ <= 0) return;
  if (attached_) {
    attached_->unwatch(out_);
    attached_ = nullptr;
  }
  // Requests still waiting are given up: nothing resumes while the
  // browser closes.
  waiting_.clear();
  pid_t group = pid_;
  if (!eof_) {
    try {
      call("close", Json::object(), kCloseWait);
    } catch (const Error&) {
    }
  }
  close_fd(in_);  // the end of its input ends the child too
  reap(kCloseWait);
  if (pid_ > 0) {
    ::kill(-group, SIGTERM);
    reap(kTermWait);
  }
  if (pid_ > 0) {
    ::kill(-group, SIGKILL);
    reap(kTermWait);
  }
  close_fd(out_);
}

void Child::gone(const std::string& why) {
  eof_ = true;
  throw BrowserError("gone", "The browser stopped working: " + why + ".");
}

}  // namespace zelto::browser
