// A site whose bot filter refuses every connection that offered ALPN (as
// some refuse HTTP/2 clients) and answers one without it: the blocking
// side request and the page fetcher each ask once more without ALPN, keep
// the fallback for the rest of the crawl and say so. The server is on
// 127.0.0.1 with a certificate made in the test.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "crawl/crawler/crawler.h"
#include "crawl/crawler/net/fetcher.h"
#include "crawl/crawler/net/site_requests.h"

namespace zelto::crawl {
namespace {

namespace fs = std::filesystem;

// Picks http/1.1 from what the client offers: a connection that offered
// ALPN then shows a selected protocol.
int select_http1(SSL*, const unsigned char** out, unsigned char* out_len, const unsigned char* in,
                 unsigned int in_len, void*) {
  for (unsigned int i = 0; i < in_len; i += in[i] + 1u) {
    if (in[i] == 8 && std::memcmp(in + i + 1, "http/1.1", 8) == 0) {
      *out = in + i + 1;
      *out_len = 8;
      return SSL_TLSEXT_ERR_OK;
    }
  }
  return SSL_TLSEXT_ERR_NOACK;
}

bool offered_alpn(const httplib::Request& req) {
  const unsigned char* p = nullptr;
  unsigned int len = 0;
  if (req.ssl) SSL_get0_alpn_selected(req.ssl, &p, &len);
  return len > 0;
}

class AlpnFallback : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zelto-alpn-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    cert = dir / "site.pem";
    key = dir / "site.key";
    std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key.string() + "' -out '" + cert.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << "openssl made no certificate";
    server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    ASSERT_TRUE(server->is_valid());
    SSL_CTX_set_alpn_select_cb(server->ssl_context(), select_http1, nullptr);
    server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      if (offered_alpn(req)) {
        ++refused;
        res.status = 403;
        res.set_content("<title>Access denied</title>", "text/html");
        return;
      }
      ++plain;
      res.set_content("<title>Welcome</title><p>in</p>", "text/html");
    });
    port = server->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    thread = std::thread([this] { server->listen_after_bind(); });
    ::setenv("ZELTO_CA_FILE", cert.c_str(), 1);
    crawl_identity() = Identity{};
    crawl_identity().ua = user_agent_text();
    crawl_identity().host = "127.0.0.1";
    tls_state() = TlsState{};
    tls_state().on_switch = [this](const std::string& said) { switched = said; };
    site_clock() = 0;
  }
  void TearDown() override {
    if (server) server->stop();
    if (thread.joinable()) thread.join();
    ::unsetenv("ZELTO_CA_FILE");
    tls_state() = TlsState{};
    crawl_identity() = Identity{};
    crawl_identity().ua = user_agent_text();
    fs::remove_all(dir);
  }
  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port) + path;
  }

  fs::path dir, cert, key;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
  std::atomic<int> refused{0}, plain{0};
  std::string switched;
};

TEST_F(AlpnFallback, ASideRequestAsksAgainWithoutAlpnAndKeepsIt) {
  http::Response first = site_get(url("/robots.txt"));
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(refused.load(), 1);
  EXPECT_EQ(plain.load(), 1);
  EXPECT_FALSE(tls_state().alpn) << "the fallback is kept";
  EXPECT_NE(switched.find("status 403"), std::string::npos) << switched;
  // The next request goes without ALPN straight away.
  EXPECT_EQ(site_get(url("/next")).status, 200);
  EXPECT_EQ(refused.load(), 1);
  EXPECT_EQ(plain.load(), 2);
}

TEST_F(AlpnFallback, ThePageFetcherAsksAgainWithoutAlpnAndKeepsIt) {
  Fetcher f(50, 10);
  Fetched page = f.get_now(url("/"));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(refused.load(), 1);
  EXPECT_FALSE(tls_state().alpn);
  EXPECT_FALSE(switched.empty());
  EXPECT_EQ(f.get_now(url("/a")).status, 200);
  EXPECT_EQ(refused.load(), 1) << "the fetcher kept to connections without ALPN";
}

TEST_F(AlpnFallback, TheFallbackIsTriedOnceOnly) {
  tls_state().tried = true;
  EXPECT_EQ(site_get(url("/")).status, 403);
  EXPECT_EQ(plain.load(), 0);
  EXPECT_TRUE(tls_state().alpn);
}

}  // namespace
}  // namespace zelto::crawl
