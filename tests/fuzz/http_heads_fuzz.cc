// The HTTP clients' readers of an answer's head over any bytes, sent raw by
// a loopback server on 127.0.0.1 that reads each request's head, writes the
// input and closes: status lines, header lines, interim answers, framing
// and bodies no HTTP library would send. The crawler's asynchronous client
// and the blocking one each give an answer with a status of three digits,
// or fail with an error of their own; neither may throw anything else.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/errors.h"
#include "core/http.h"
#include "core/http_async.h"

namespace {

// Answers every connection with the bytes last set.
class RawServer {
 public:
  RawServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd_, 64) != 0)
      __builtin_trap();
    socklen_t len = sizeof at;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &len);
    port_ = ntohs(at.sin_port);
    std::thread([this] { accept_all(); }).detach();
  }

  static RawServer& shared() {
    static RawServer* s = new RawServer();  // serves until the process ends
    return *s;
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/page"; }

  void answer(std::string_view bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_.assign(bytes);
  }

 private:
  void accept_all() {
    for (;;) {
      const int conn = ::accept(fd_, nullptr, nullptr);
      if (conn < 0) continue;
      std::string got;
      char buffer[4096];
      while (got.find("\r\n\r\n") == std::string::npos && got.size() < 65536) {
        const ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
      }
      std::string bytes;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes = bytes_;
      }
      for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(conn, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(conn, SHUT_WR);
      ::close(conn);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string bytes_;
};

void check(const zelto::http::Response& r) {
  if (r.status < 100 || r.status > 999) __builtin_trap();
}

zelto::http::Request request() {
  zelto::http::Request q;
  q.url = RawServer::shared().url();
  q.timeout = 5;
  q.max_body = 1 << 20;
  return q;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace http = zelto::http;
  RawServer::shared().answer(std::string_view(reinterpret_cast<const char*>(data), size));
  const http::ClientOptions options{.timeout = 5, .max_redirects = 0};
  try {
    http::CurlClient client(options);
    check(client.send(request()));
  } catch (const zelto::Error&) {
    // The failure the crawl records.
  }
  http::AsyncClient loop(options);
  loop.send(request(), [](http::AsyncResult r) {
    if (r.response) {
      check(*r.response);
      return;
    }
    try {
      if (r.error) std::rethrow_exception(r.error);
    } catch (const zelto::Error&) {
    }
  });
  loop.run();
  return 0;
}
