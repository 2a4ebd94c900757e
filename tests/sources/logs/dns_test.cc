// Reverse-then-forward DNS against dnsmasq answering from its own records
// on a loopback port (never the real DNS): a Google name that points back
// verifies, a name outside the operator's domains gets no forward query at
// all (dnsmasq's query log shows it), a name that points elsewhere does not
// verify.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "../../folders/paths/scratch.h"
#include "core/errors.h"
#include "core/files.h"
#include "sources/logs/logs.h"

namespace zelto::logs {
namespace {

using zelto::testing::ScratchDir;

constexpr const char* kDnsmasq = "/usr/sbin/dnsmasq";

int free_udp_port() {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

// Whether nobody holds the loopback TCP port (dnsmasq listens on TCP too).
bool tcp_port_free(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// A loopback port free for UDP and TCP alike.
int free_dns_port() {
  for (;;) {
    int port = free_udp_port();
    if (tcp_port_free(port)) return port;
  }
}

// dnsmasq with only the records given, its queries logged to a file.
class Dnsmasq {
 public:
  Dnsmasq(const ScratchDir& dir, const std::vector<std::string>& records)
      : log_(dir / "queries.log") {
    // Another test may take the port between choosing it and dnsmasq's
    // bind: dnsmasq then exits, and it starts again on another port.
    for (int tries = 0; tries < 5 && !started(); ++tries) start(records);
  }
  ~Dnsmasq() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string log() const {
    std::string text;
    try_read_file(log_, text);
    return text;
  }
  bool started() const { return log().find("started") != std::string::npos; }

 private:
  void start(const std::vector<std::string>& records) {
    port_ = free_dns_port();
    std::vector<std::string> args = {kDnsmasq,
                                     "--keep-in-foreground",
                                     "--port=" + std::to_string(port_),
                                     "--listen-address=127.0.0.1",
                                     "--bind-interfaces",
                                     "--no-resolv",
                                     "--no-hosts",
                                     "--no-poll",
                                     "--conf-file=/dev/null",
                                     "--pid-file=",
                                     "--log-queries",
                                     "--log-facility=" + log_.string()};
    // As root dnsmasq would drop to nobody, who cannot write the test's log.
    if (geteuid() == 0) args.push_back("--user=root");
    args.insert(args.end(), records.begin(), records.end());
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(kDnsmasq, argv.data());
      _exit(127);
    }
    // A loaded machine can take seconds to start dnsmasq: wait up to 30 s,
    // unless it ended (a port taken meanwhile).
    for (int i = 0; i < 600 && !started(); ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::filesystem::path log_;
  int port_ = 0;
  pid_t pid_ = -1;
};

bool have_dnsmasq() {
  return access(kDnsmasq, X_OK) == 0;
}

TEST(Rdns, ConfirmsOnlyANameOfTheOperatorThatPointsBack) {
  if (!have_dnsmasq()) GTEST_SKIP() << "dnsmasq (Debian dnsmasq-base) is not installed";
  ScratchDir dir;
  Dnsmasq dns(dir, {
                       // Points back: verifies.
                       "--host-record=crawl-66-249-66-1.googlebot.com,66.249.66.1",
                       // Outside Google's domains: no forward query.
                       "--ptr-record=2.66.249.66.in-addr.arpa,crawl-fake.evil.example",
                       "--host-record=crawl-fake.evil.example,66.249.66.2",
                       "--ptr-record=5.66.249.66.in-addr.arpa,evilgooglebot.com",
                       "--host-record=evilgooglebot.com,66.249.66.5",
                       // A Google name whose forward answer is another address.
                       "--ptr-record=3.66.249.66.in-addr.arpa,crawl-66-249-66-3.googlebot.com",
                       "--host-record=crawl-66-249-66-3.googlebot.com,66.249.66.99",
                       // Microsoft's name asked for Google: not Google's.
                       "--host-record=msnbot-157-55-39-1.search.msn.com,157.55.39.1",
                       // IPv6, answered by AAAA.
                       "--host-record=crawl-v6.googlebot.com,2001:4860:4801:10::1",
                   });
  ASSERT_TRUE(dns.started()) << dns.log();
  std::vector<DnsAsk> asks = {
      {"66.249.66.1", {"Google"}},
      {"66.249.66.2", {"Google"}},
      {"66.249.66.5", {"Google"}},
      {"66.249.66.3", {"Google"}},
      {"157.55.39.1", {"Google"}},
      {"157.55.39.1", {"Microsoft"}},
      {"66.249.66.4", {"Google"}},  // no PTR record
      {"2001:4860:4801:0010:0:0:0:1", {"Google"}},
      {"not-an-address", {"Google"}},
  };
  auto answers = rdns(asks, {.server = dns.server(), .in_flight = 3});
  ASSERT_EQ(answers.size(), asks.size());
  struct Want {
    const char* name;
    bool confirmed;
  } want[] = {
      {"crawl-66-249-66-1.googlebot.com", true},
      {"crawl-fake.evil.example", false},
      {"evilgooglebot.com", false},
      {"crawl-66-249-66-3.googlebot.com", false},
      {"msnbot-157-55-39-1.search.msn.com", false},
      {"msnbot-157-55-39-1.search.msn.com", true},
      {"", false},
      {"crawl-v6.googlebot.com", true},
      {"", false},
  };
  for (std::size_t i = 0; i < asks.size(); ++i) {
    EXPECT_EQ(answers[i].address, asks[i].address);
    EXPECT_EQ(answers[i].name, want[i].name) << asks[i].address;
    EXPECT_EQ(answers[i].confirmed, want[i].confirmed) << asks[i].address;
    EXPECT_EQ(by_dns(answers[i], asks[i].operators[0]), want[i].confirmed) << asks[i].address;
  }
  auto log = dns.log();
  EXPECT_NE(log.find("query[A] crawl-66-249-66-1.googlebot.com"), std::string::npos) << log;
  EXPECT_NE(log.find("query[AAAA] crawl-v6.googlebot.com"), std::string::npos) << log;
  for (const char* never : {"crawl-fake.evil.example", "evilgooglebot.com", "not-an-address"})
    EXPECT_EQ(log.find(std::string("query[A] ") + never), std::string::npos) << never;
  // The Microsoft pair was looked up forward once, the Google pair of the
  // same address not at all.
  std::size_t forward = 0;
  for (auto at = log.find("query[A] msnbot-157-55-39-1.search.msn.com"); at != std::string::npos;
       at = log.find("query[A] msnbot-157-55-39-1.search.msn.com", at + 1))
    ++forward;
  EXPECT_EQ(forward, 1u);
}

TEST(Rdns, AnUnansweringResolverLeavesEveryAddressUnconfirmed) {
  // A port nobody listens on: every query fails, nothing hangs past its wait.
  auto answers =
      rdns({{"66.249.66.1", {"Google"}}, {"157.55.39.1", {"Microsoft"}}},
           {.server = "127.0.0.1:" + std::to_string(free_udp_port()), .timeout_ms = 300});
  for (const auto& a : answers) {
    EXPECT_EQ(a.name, "");
    EXPECT_FALSE(a.confirmed);
  }
}

TEST(Rdns, RefusesAServerSettingThatIsNoAddress) {
  EXPECT_THROW(rdns({{"66.249.66.1", {"Google"}}}, {.server = "dns.example:53"}), Error);
}

}  // namespace
}  // namespace zelto::logs
