// The export server's FTP session over any replies, from a scripted FTP
// server on 127.0.0.1: the input's lines are the server's replies, in
// order, on every connection (the greeting first, then one reply to each
// command; a line after which a client reads on, as a preliminary or a
// continued reply, is followed by the next line at once, and a client that
// sends nothing for 50 ms gets the next line, so no side waits on the
// other; the connection closes when the lines run out). The
// first byte picks the exchange: the server's test (the login and its
// folder made) or a delivery's folders (the earlier folder taken over, the
// export folder walked into). Each ends, or is refused with a sentence of
// its own.
//
// Dictionary: ftp.dict
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "outputs/export/export.h"

namespace {

using zelto::Json;

constexpr std::size_t MOST_LINES = 64;

std::mutex script_mutex;
std::vector<std::string> script;

bool send_all(int fd, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Waits for one command line from the client: true once one came, or when
// the client sent none within 50 ms (it waits on a reply, as
// after a reply out of turn); false when it closed the connection.
bool read_line(int fd) {
  char c = 0;
  for (std::size_t n = 0; n < 4096; ++n) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) == 0) return true;
    if (::recv(fd, &c, 1, 0) != 1) return false;
    if (c == '\n') return true;
  }
  return false;
}

// A line after which the client reads on rather than sending a command: a
// preliminary reply (1xx), or any line but a reply's last ("ddd" alone or
// "ddd text"), as a multi-line reply or a line that is no reply at all.
bool reads_on(const std::string& line) {
  const bool code = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                    std::isdigit(static_cast<unsigned char>(line[1])) &&
                    std::isdigit(static_cast<unsigned char>(line[2]));
  const bool last = code && (line.size() == 3 || line[3] == ' ');
  return !last || line[0] == '1';
}

void serve(int fd) {
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> lock(script_mutex);
    lines = script;
  }
  std::size_t next = 0;
  bool greeting = true;
  while (next < lines.size()) {
    if (!greeting && !read_line(fd)) break;
    greeting = false;
    bool more = true;
    while (more && next < lines.size()) {
      const std::string& line = lines[next++];
      if (!send_all(fd, line + "\r\n")) {
        next = lines.size();
        break;
      }
      more = reads_on(line);
    }
  }
  ::close(fd);
}

// The scripted server, listening until the process ends; its port.
int port() {
  static const int p = [] {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      __builtin_trap();
    std::thread([fd] {
      for (;;) {
        int c = ::accept(fd, nullptr, nullptr);
        if (c >= 0) std::thread(serve, c).detach();
      }
    }).detach();
    return static_cast<int>(ntohs(a.sin_port));
  }();
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  {
    std::lock_guard<std::mutex> lock(script_mutex);
    script.clear();
    std::size_t at = 0;
    while (at <= text.size() && script.size() < MOST_LINES) {
      std::size_t end = text.find('\n', at);
      std::string line(text.substr(at, end == text.npos ? text.npos : end - at));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      script.push_back(line);
      if (end == text.npos) break;
      at = end + 1;
    }
  }
  const Json server = {{"protocol", "ftp"},    {"host", "127.0.0.1"},
                       {"port", port()},       {"user", "ann"},
                       {"password", "secret"}, {"folder", "/srv/exports/shop"}};
  try {
    if (data[0] % 2 == 0)
      (void)zelto::xport::check(server);
    else
      (void)zelto::xport::upload(Json::array(), server, "2026-12-01");
  } catch (const zelto::Error&) {
    // The sentence the user reads.
  }
  return 0;
}
