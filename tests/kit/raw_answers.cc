#include "raw_answers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace zelto::testkit {

namespace {

constexpr std::size_t PIECE = 64 * 1024;

bool send_all(int socket, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t sent = ::send(socket, data, n, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    n -= static_cast<std::size_t>(sent);
  }
  return true;
}

// "GET /a?b HTTP/1.1" -> "/a?b"; "" when the request line is not one.
std::string target_of(const std::string& asked) {
  std::size_t from = asked.find(' ');
  if (from == std::string::npos) return "";
  std::size_t to = asked.find(' ', from + 1);
  if (to == std::string::npos) return "";
  return asked.substr(from + 1, to - from - 1);
}

}  // namespace

RawAnswer raw_http(int status, const std::string& content_type, const std::string& body,
                   const std::string& more_headers) {
  return {"HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + content_type +
              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + more_headers +
              "Connection: close\r\n\r\n" + body,
          0};
}

RawAnswers::RawAnswers(std::function<RawAnswer(const std::string&)> answer, Connections connections)
    : answer_(std::move(answer)), keep_alive_(connections == Connections::KeepAlive) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(listener_, 64) != 0)
    throw std::runtime_error("The raw-answer server could not listen on 127.0.0.1.");
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
  port_ = ntohs(a.sin_port);
  accepter_ = std::thread([this] { accept_all(); });
}

RawAnswers::~RawAnswers() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  ::close(listener_);
  accepter_.join();
  std::vector<std::thread> answering;
  {
    std::lock_guard lock(mutex_);
    // A kept-alive connection waits for its next request: cut it short.
    for (int c : open_) ::shutdown(c, SHUT_RDWR);
    answering.swap(answering_);
  }
  for (std::thread& t : answering) t.join();
}

std::string RawAnswers::origin() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

int RawAnswers::asked(const std::string& target) const {
  std::lock_guard lock(mutex_);
  auto it = asked_.find(target);
  return it == asked_.end() ? 0 : it->second;
}

int RawAnswers::requests() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& [target, times] : asked_) n += times;
  return n;
}

int RawAnswers::connections() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

void RawAnswers::accept_all() {
  while (!stopping_) {
    int c = ::accept(listener_, nullptr, nullptr);
    if (c < 0) return;
    std::lock_guard lock(mutex_);
    ++opened_;
    open_.push_back(c);
    answering_.emplace_back([this, c] { answer(c); });
  }
}

// Waits up to ms milliseconds, or until the client closes its end (or the
// server stops): true when the time passed with the connection open.
bool RawAnswers::wait_for_close(int socket, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stopping_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    pollfd p{socket, POLLIN, 0};
    const int slice = static_cast<int>(std::min<long long>(left.count(), 100));
    if (::poll(&p, 1, slice) > 0) {
      char byte;
      if (::recv(socket, &byte, 1, 0) <= 0) return false;  // closed
    }
  }
  return false;
}

void RawAnswers::answer(int c) {
  timeval wait{30, 0};
  ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string pending;
  while (answer_one(c, pending) && keep_alive_ && !stopping_) {
  }
  ::shutdown(c, SHUT_WR);
  // Read what the client still sends, so closing does not reset the
  // connection under bytes it has not read yet.
  char buf[4096];
  while (::recv(c, buf, sizeof buf, 0) > 0) {
  }
  {
    std::lock_guard lock(mutex_);
    open_.erase(std::remove(open_.begin(), open_.end(), c), open_.end());
  }
  ::close(c);
}

bool RawAnswers::answer_one(int c, std::string& pending) {
  char buf[4096];
  while (pending.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = ::recv(c, buf, sizeof buf, 0);
    if (n <= 0) return false;  // closed, or nothing asked for the wait
    pending.append(buf, static_cast<std::size_t>(n));
  }
  const std::size_t end = pending.find("\r\n\r\n") + 4;
  const std::string asked = pending.substr(0, end);
  pending.erase(0, end);
  const std::string target = target_of(asked);
  {
    std::lock_guard lock(mutex_);
    ++asked_[target];
  }
  RawAnswer a = answer_(target);
  constexpr std::string_view CLOSE = "Connection: close\r\n";
  if (keep_alive_) {
    if (auto at = a.head.find(CLOSE); at != std::string::npos)
      a.head.replace(at, CLOSE.size(), "Connection: keep-alive\r\n");
  }
  bool ok = a.head_after_ms <= 0 || wait_for_close(c, a.head_after_ms);
  ok = ok && send_all(c, a.head.data(), a.head.size());
  // One byte at a time until a send fails: the client closed its end.
  while (ok && a.trickle_ms > 0 && !stopping_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(a.trickle_ms));
    ok = send_all(c, "x", 1);
  }
  const std::string piece(PIECE, 'x');
  for (std::uint64_t sent = 0; ok && !stopping_ && sent < a.filler; sent += PIECE)
    ok = send_all(c, piece.data(),
                  static_cast<std::size_t>(std::min<std::uint64_t>(PIECE, a.filler - sent)));
  return ok && a.trickle_ms <= 0 && a.head.find(CLOSE) == std::string::npos;
}

}  // namespace zelto::testkit
