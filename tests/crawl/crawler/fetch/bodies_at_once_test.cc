// Several huge answers at once: each body is capped at MAX_BODY, and the
// bodies in flight are bounded together (BODIES_AT_ONCE), so six answers of
// 200 MB cost about what one costs instead of six times the cap.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "fetch_fixture.h"
#include "measured_child.h"

namespace zelto::crawl::test {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;

// Answers every GET with `bytes` bytes of text, made as they are sent, so
// the server holds none of them. Each connection has a thread of its own;
// all of them end with the server.
class HugeAnswers {
 public:
  explicit HugeAnswers(std::uint64_t bytes) : bytes_(bytes) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(listener_, 16) != 0)
      throw std::runtime_error("The huge-answer server could not listen.");
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    accepter_ = std::thread([this] { accept_all(); });
  }
  ~HugeAnswers() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    accepter_.join();
    std::lock_guard lock(mutex_);
    for (std::thread& t : answering_) t.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  void accept_all() {
    while (!stopping_) {
      int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      std::lock_guard lock(mutex_);
      answering_.emplace_back([this, c] { answer(c); });
    }
  }
  void answer(int c) {
    timeval wait{30, 0};
    ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string asked;
    char buf[4096];
    while (asked.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      asked.append(buf, static_cast<std::size_t>(n));
    }
    std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(bytes_) +
        "\r\nConnection: close\r\n\r\n";
    bool ok =
        ::send(c, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
    const std::string piece(64 * 1024, 'x');
    for (std::uint64_t sent = 0; ok && !stopping_ && sent < bytes_; sent += piece.size())
      ok = ::send(c, piece.data(), piece.size(), MSG_NOSIGNAL) > 0;
    ::close(c);
  }

  std::uint64_t bytes_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread accepter_;
  std::mutex mutex_;
  std::vector<std::thread> answering_;
};

class BodiesAtOnce : public FetchTest {};

TEST_F(BodiesAtOnce, SixAnswersOf200MBAtOnceStayUnderTheMemoryBound) {
  HugeAnswers site(200'000'000);
  constexpr int kAnswers = 6;
  testkit::Measured m = testkit::measure_child(
      [&] {
        Fetcher fetcher(1000, 60);
        fetcher.say = [](std::string_view) {};
        std::string kinds;
        for (int i = 0; i < kAnswers; ++i) {
          fetcher.get(site.url("/big/" + std::to_string(i)), [&](Fetched f, std::exception_ptr e) {
            kinds += e ? "stopped " : (f.answered() ? "read " : f.error_kind + " ");
          });
        }
        fetcher.run();
        return kinds;
      },
      120);
  ASSERT_TRUE(m.finished) << m.said;
  EXPECT_EQ(m.exit_code, 0) << m.said;
  // Each one went past the cap of a page, and none waited forever.
  std::string every;
  for (int i = 0; i < kAnswers; ++i) every += "TooLarge ";
  EXPECT_EQ(m.said, every);
  // One body at its cap and the room the others share, with the program
  // around them: never six capped bodies at once.
  EXPECT_LT(m.peak_bytes, 150 * kMiB) << "peak " << m.peak_bytes / kMiB << " MiB";
  RecordProperty("peak_bytes", std::to_string(m.peak_bytes));
  RecordProperty("seconds", std::to_string(m.seconds));
}

// Small bodies that together pass the bound all arrive whole: a transfer
// waiting for room reads on once another's body is handed over.
TEST_F(BodiesAtOnce, BodiesThatTogetherPassTheBoundArriveWhole) {
  HugeAnswers site(12 * kMiB);
  Fetcher fetcher(1000, 60);
  fetcher.say = [](std::string_view) {};
  std::vector<std::size_t> sizes;
  for (int i = 0; i < 8; ++i) {
    fetcher.get(site.url("/mid/" + std::to_string(i)), [&](Fetched f, std::exception_ptr e) {
      ASSERT_FALSE(e);
      EXPECT_EQ(f.status, 200) << f.error;
      sizes.push_back(f.body.size());
    });
  }
  fetcher.run();
  EXPECT_EQ(sizes, std::vector<std::size_t>(8, 12 * kMiB));
}

}  // namespace
}  // namespace zelto::crawl::test
