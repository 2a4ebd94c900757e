/*
 * Receives the browser's redirect at the end of a Google sign-in. The constructor opens the
 * listening socket and learns its port, which the caller needs before it can name the redirect
 * address. wait_for then accepts connections until its deadline and hands each to serve, which
 * reads the head, decodes the query and answers the browser. An empty map from serve means "not
 * the answer, keep waiting".
 */
#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/errors.h"
#include "core/text.h"
#include "form.h"

namespace zelto::google {

namespace {

constexpr int READ_LIMIT_MS = 10'000;      // per connection, for its request
constexpr std::size_t HEAD_LIMIT = 16384;  // bytes of a request head
constexpr std::string_view PAGE_STYLE = "font:16px -apple-system,sans-serif;margin:3em";
constexpr std::string_view GOT_IT =
    "Zelto has the answer from Google. You can close this tab and go back to Zelto.";
constexpr std::string_view NOT_OURS =
    "This answer is not for the sign-in Zelto is waiting for. Start the sign-in again from "
    "Zelto.";

// A steady clock, so a change of the system time neither shortens nor stretches a wait.
double clock_now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The request head, or "" when the client sent none within the limit.
std::string read_head(int fd) {
  std::string head;
  // One deadline covers the whole head, so a client that sends a byte at a time cannot extend it
  // and block the next connection.
  double end = clock_now() + READ_LIMIT_MS / 1000.0;
  char buf[2048];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < HEAD_LIMIT) {
    int left = static_cast<int>((end - clock_now()) * 1000);
    if (left <= 0) return "";
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) return "";
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // When the client closes early, a head with a complete first line is still usable, because
    // serve reads only the request line.
    if (n <= 0) return head.find("\r\n") != std::string::npos ? head : "";
    head.append(buf, static_cast<std::size_t>(n));
  }
  return head;
}

void send_all(int fd, const std::string& data) {
  std::size_t at = 0;
  while (at < data.size()) {
    // One send may take only part of the data. MSG_NOSIGNAL turns a closed browser tab into an
    // error return; without it SIGPIPE could end the process.
    ssize_t n = ::send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

// Sends no Content-Length, so the body ends when wait_for closes the connection. `message` goes
// into the HTML as it stands, so text from outside must be escaped by the caller.
void answer(int fd, int status, const std::string& reason, const std::string& message) {
  std::string out = "HTTP/1.0 " + std::to_string(status) + " " + reason + "\r\n";
  if (message.empty()) {
    out += "Connection: close\r\n\r\n";
  } else {
    out += "Content-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n";
    out += "<!doctype html><meta charset=\"utf-8\"><title>Zelto</title><p style=\"" +
           std::string(PAGE_STYLE) + "\">" + message + "</p>";
  }
  send_all(fd, out);
}

// Answers one connection; gives its parameters when they are the answer.
std::map<std::string, std::string> serve(int fd, const std::string& state) {
  std::string head = read_head(fd);
  if (head.empty()) return {};
  std::string line = head.substr(0, head.find("\r\n"));
  auto sp1 = line.find(' ');
  auto sp2 = line.find(' ', sp1 + 1);
  if (sp1 == std::string::npos) return {};
  std::string method = line.substr(0, sp1);
  // The part between the two spaces: "GET /?code=x HTTP/1.1" gives "/?code=x".
  std::string target = line.substr(sp1 + 1, sp2 == std::string::npos ? line.npos : sp2 - sp1 - 1);
  if (method != "GET") {
    answer(fd, 501, "Not Implemented", "");
    return {};
  }
  auto q = target.find('?');
  auto got = form_decode(q == std::string::npos ? "" : std::string_view(target).substr(q + 1));
  // Browsers also ask for things like /favicon.ico; those get 404 and do not end the wait.
  if (!got.contains("code") && !got.contains("error")) {
    answer(fd, 404, "Not Found", "");
    return {};
  }
  // The state ties the answer to this sign-in, so a leftover tab from an earlier one is turned
  // away.
  if (!got.contains("state") || got["state"] != state) {
    answer(fd, 400, "Bad Request", std::string(NOT_OURS));
    return {};
  }
  std::string message = got.contains("code")
                            ? std::string(GOT_IT)
                            : "Google did not give access (" + html_escape(got["error"]) +
                                  "). You can close this tab.";
  answer(fd, 200, "OK", message);
  return got;
}

}  // namespace

Loopback::Loopback() {
  // SOCK_CLOEXEC keeps the socket out of programs started during the sign-in, such as the browser
  // command.
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(fd_, 8) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    // Taken before close(), which may overwrite errno. The chain above stops at its first failure,
    // so errno belongs to that call.
    std::string why = std::strerror(errno);
    if (fd_ >= 0) ::close(fd_);
    throw Error("Zelto cannot open the loopback page that receives Google's answer (" + why +
                "); check that this computer allows programs to listen on 127.0.0.1.");
  }
  // bind was given port 0; getsockname has since filled in the port the system chose, in network
  // byte order.
  port_ = ntohs(a.sin_port);
}

Loopback::~Loopback() {
  if (fd_ >= 0) ::close(fd_);
}

std::map<std::string, std::string> Loopback::wait_for(const std::string& state, double seconds) {
  double end = clock_now() + seconds;
  while (true) {
    int left = static_cast<int>((end - clock_now()) * 1000);
    if (left <= 0) return {};
    pollfd p{fd_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the top, where the remaining time is worked
    // out afresh and ends the wait once it is used up.
    if (::poll(&p, 1, left) <= 0) continue;
    int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    auto got = serve(conn, state);
    ::close(conn);
    if (!got.empty()) return got;
  }
}

}  // namespace zelto::google
