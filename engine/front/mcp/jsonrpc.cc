#include "jsonrpc.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/text.h"

namespace zelto::mcp::rpc {

Json error(const Json& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

Json result(const Json& id, Json value) {
  Json out = {{"jsonrpc", "2.0"}, {"id", id}};
  out["result"] = std::move(value);
  return out;
}

Json notification(const std::string& method, const Json& params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}

bool is_id(const Json& id) {
  return id.is_string() || id.is_number_integer();
}

bool Writer::send(const Json& message) {
  DumpOptions compact;
  compact.ensure_ascii = false;
  compact.compact = true;
  compact.allow_nan = false;
  std::string line;
  try {
    line = dumps(message, compact) + "\n";
  } catch (const Error&) {
    // NaN or infinity cannot travel as JSON: say so instead of sending junk.
    Json id = message.contains("id") ? message["id"] : Json();
    line =
        dumps(error(id, INTERNAL_ERROR, "The answer held a number JSON cannot carry."), compact) +
        "\n";
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (broken_) return false;
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      broken_ = true;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

Reader::Reader(int fd, OnValue on_value, std::function<void()> on_end, int out_fd,
               std::function<void()> on_gone)
    : fd_(fd),
      out_fd_(out_fd),
      on_gone_(std::move(on_gone)),
      on_value_(std::move(on_value)),
      on_end_(std::move(on_end)) {
  if (::pipe2(wake_, O_CLOEXEC) != 0)
    throw Error("The MCP server could not make its reader's wake-up pipe (" +
                std::string(std::strerror(errno)) +
                "); free some file descriptors and start it again.");
}

Reader::~Reader() {
  stop();
  join();
  if (wake_[0] >= 0) ::close(wake_[0]);
}

void Reader::start() {
  thread_ = std::thread([this] { run(); });
}

void Reader::stop() {
  if (wake_[1] >= 0) ::close(wake_[1]);
  wake_[1] = -1;
}

void Reader::join() {
  if (thread_.joinable()) thread_.join();
}

Reader::Woke Reader::wait(bool read_input) {
  for (;;) {
    // A pipe's write end polls as an error once its reader is gone, a
    // socket as hung up; both are reported without being asked for.
    pollfd fds[3] = {{wake_[0], POLLIN, 0}, {out_fd_, 0, 0}, {read_input ? fd_ : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 3, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[0].revents != 0) return Woke::stopped;
    if ((fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return Woke::gone;
    if (fds[2].revents != 0) return Woke::input;
  }
}

void Reader::run() {
  std::string pending;
  bool skipping = false;  // inside a line longer than MAX_LINE
  char buf[65536];
  auto take = [&](std::string line) {
    std::string text = strip(line);
    if (text.empty()) return;
    std::optional<Json> value;
    std::string problem;
    try {
      value = loads(text);
    } catch (const ParseError& e) {
      problem = e.what();
    }
    on_value_(std::move(value), problem);
  };
  // Adds bytes of the line being read; the first byte past MAX_LINE answers
  // the line as a parse error at once and skips the rest of it, wherever
  // the reads happen to cut it.
  auto add = [&](const char* bytes, std::size_t count) {
    if (skipping) return;
    if (count > MAX_LINE - pending.size()) {
      on_value_(std::nullopt, "The line is longer than " + std::to_string(MAX_LINE >> 20) +
                                  " MiB; send shorter messages.");
      std::string().swap(pending);
      skipping = true;
      return;
    }
    pending.append(bytes, count);
  };
  Woke woke = Woke::input;
  for (;;) {
    woke = wait(true);
    if (woke != Woke::input) break;
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    std::size_t start = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
      if (buf[i] != '\n') continue;
      add(buf + start, i - start);
      if (!skipping) take(std::move(pending));
      pending.clear();
      skipping = false;
      start = i + 1;
    }
    add(buf + start, static_cast<std::size_t>(n) - start);
  }
  if (woke == Woke::input) {
    if (!skipping) take(std::move(pending));
    on_end_();
    // The answers of the calls still queued go on being written: a client
    // that closed its output meanwhile has gone.
    woke = wait(false);
  }
  if (woke == Woke::gone && on_gone_) on_gone_();
}

}  // namespace zelto::mcp::rpc
