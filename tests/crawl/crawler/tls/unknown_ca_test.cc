// The crawl's client verifies certificates on every path to a site: a page,
// a side request, robots.txt, a sitemap, the external link check and the
// whole crawl each
// refuse a loopback HTTPS server whose certificate comes from a CA this
// computer does not know, with the TLS library's sentence, and each accept
// it once ZELTO_CA_FILE names that CA. The CA and the server's certificate
// are made in the test.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/sqlite.h"
#include "crawl/crawler/crawler.h"
#include "crawl/crawler/net/external_check.h"
#include "crawl/crawler/net/fetcher.h"
#include "crawl/crawler/net/site_requests.h"
#include "crawl/crawler/sitemaps/sitemaps.h"
#include "crawl/robots/robots.h"

namespace zelto::crawl {
namespace {

namespace fs = std::filesystem;

// What the TLS library says of a certificate it cannot trust.
constexpr const char* kRefused = "CERTIFICATE_VERIFY_FAILED";

class UnknownCa : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zelto-unknown-ca-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ca = dir / "ca.pem";
    const fs::path cert = dir / "site.pem", key = dir / "site.key";
    const std::string d = "'" + dir.string() + "/";
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    const std::string make = "openssl req -x509" + ec + "-days 2 -subj /CN=Zelto-test-CA -keyout " +
                             d + "ca.key' -out " + d + "ca.pem' 2>/dev/null && openssl req" + ec +
                             "-subj /CN=127.0.0.1 -keyout " + d + "site.key' -out " + d +
                             "site.csr' 2>/dev/null && printf 'subjectAltName=IP:127.0.0.1\\n' > " +
                             d + "ext' && openssl x509 -req -in " + d + "site.csr' -CA " + d +
                             "ca.pem' -CAkey " + d + "ca.key' -CAcreateserial -days 2 -extfile " +
                             d + "ext' -out " + d + "site.pem' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << "openssl made no certificates";
    server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    ASSERT_TRUE(server->is_valid());
    server->Get("/sitemap.xml", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
          "<url><loc>https://127.0.0.1/listed</loc></url></urlset>",
          "application/xml");
    });
    server->Get(".*", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<title>Welcome</title><p>in</p>", "text/html");
    });
    port = server->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    thread = std::thread([this] { server->listen_after_bind(); });
    ::unsetenv("ZELTO_CA_FILE");
    crawl_identity() = Identity{};
    crawl_identity().ua = user_agent_text();
    crawl_identity().host = "127.0.0.1";
    tls_state() = TlsState{};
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
  void trust_the_ca() { ::setenv("ZELTO_CA_FILE", ca.c_str(), 1); }

  // The sitemap the robots.txt names, read as the crawl reads it.
  SitemapFile read_sitemap() {
    SitemapFile got;
    SitemapOptions o;
    o.start = url("/");
    o.robots_txt = "User-agent: *\nAllow: /\nSitemap: " + url("/sitemap.xml") + "\n";
    o.rps = 1000;
    o.tries = 1;
    o.say = [](std::string_view) {};
    o.record = [&](const SitemapFile& f) {
      if (f.url == url("/sitemap.xml")) got = f;
    };
    sitemap_urls(o, [](const std::set<std::string>&) {});
    return got;
  }

  // The row the external link check keeps of url, checked from another
  // site on this computer: (status, error).
  std::pair<long long, std::string> check_link(const std::string& target, const std::string& db) {
    Store st(dir / db);
    st.db.execute("INSERT INTO links(src,dst) VALUES(?,?)", {"http://localhost/", target});
    ExternalOptions o;
    o.per_host = 0;
    ::testing::internal::CaptureStdout();
    check_external(st, "localhost", {}, o);
    ::testing::internal::GetCapturedStdout();
    auto r = st.db.query_one("SELECT status, error FROM external WHERE url=?", {target});
    if (!r) return {-1, "no row"};
    return {(*r)[0].is_null() ? 0 : (*r)[0].as_int(), (*r)[1].is_null() ? "" : (*r)[1].as_text()};
  }

  // A whole crawl of the site by the engine host, into a folder of dir:
  // what it printed, its standard error after it.
  std::string crawl_site(const std::string& name) {
    const fs::path out = dir / name, log = dir / (name + ".log");
    const std::string cmd = "'" + (fs::path(ZELTO_ENGINE_DIR) / "app" / "bridge").string() +
                            "' -m zelto_crawl '" + url("/") + "' '" + out.string() +
                            "' --rps 100 --max 5 > '" + log.string() + "' 2>&1";
    std::system(cmd.c_str());
    std::string text;
    if (FILE* f = std::fopen(log.c_str(), "r")) {
      char buf[4096];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
      std::fclose(f);
    }
    return text;
  }

  fs::path dir, ca;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
};

TEST_F(UnknownCa, APageIsRefusedUntilTheCaIsNamed) {
  {
    Fetcher f(50, 10);
    Fetched page = f.get_now(url("/"));
    EXPECT_EQ(page.status, 0);
    EXPECT_NE(page.error.find(kRefused), std::string::npos) << page.error;
  }
  trust_the_ca();
  Fetcher f(50, 10);
  Fetched page = f.get_now(url("/"));
  EXPECT_EQ(page.status, 200) << page.error;
}

TEST_F(UnknownCa, ASideRequestIsRefusedUntilTheCaIsNamed) {
  try {
    site_get(url("/robots.txt"));
    ADD_FAILURE() << "a certificate from an unknown CA was accepted";
  } catch (const http::RequestError& e) {
    EXPECT_NE(std::string(e.what()).find(kRefused), std::string::npos) << e.what();
  }
  trust_the_ca();
  EXPECT_EQ(site_get(url("/robots.txt")).status, 200);
}

TEST_F(UnknownCa, RobotsTxtIsRefusedUntilTheCaIsNamed) {
  robots::Fetched refused = robots::fetch(url("/robots.txt"), user_agent_text());
  EXPECT_EQ(refused.status, "failed: CertificateError");
  EXPECT_NE(refused.text.find(kRefused), std::string::npos) << refused.text;
  trust_the_ca();
  robots::Fetched read = robots::fetch(url("/robots.txt"), user_agent_text());
  EXPECT_EQ(read.status, "200") << read.text;
}

// The crawl as a person starts it: it stops at its first request with the
// sentence it shows, and reads the site once ZELTO_CA_FILE names the CA.
TEST_F(UnknownCa, ACrawlStopsWithItsSentenceUntilTheCaIsNamed) {
  const std::string refused = crawl_site("refused");
  EXPECT_NE(refused.find("Nothing answered at 127.0.0.1:" + std::to_string(port) +
                         " (robots.txt: the TLS connection failed): check that the site is "
                         "running and that its address and port are right, then crawl again."),
            std::string::npos)
      << refused;
  EXPECT_EQ(refused.find("@URL\t200"), std::string::npos) << refused;
  trust_the_ca();
  const std::string read = crawl_site("trusted");
  EXPECT_NE(read.find("@URL\t200\ttext/html"), std::string::npos) << read;
  EXPECT_EQ(read.find("TLS connection failed"), std::string::npos) << read;
}

TEST_F(UnknownCa, ASitemapIsRefusedUntilTheCaIsNamed) {
  SitemapFile refused = read_sitemap();
  EXPECT_EQ(refused.status, 0);
  // The sitemap's row words the failure as the crawl's other rows do.
  EXPECT_EQ(refused.error, "no response: the TLS connection failed after 1 try");
  trust_the_ca();
  SitemapFile read = read_sitemap();
  EXPECT_EQ(read.status, 200) << read.error;
  EXPECT_EQ(read.n_urls, 1);
}

TEST_F(UnknownCa, AnExternalLinkIsRefusedUntilTheCaIsNamed) {
  const auto [status, error] = check_link(url("/out"), "refused.sqlite");
  EXPECT_EQ(status, 0);
  EXPECT_NE(error.find(kRefused), std::string::npos) << error;
  trust_the_ca();
  const auto [after, why] = check_link(url("/out"), "trusted.sqlite");
  EXPECT_EQ(after, 200) << why;
}

}  // namespace
}  // namespace zelto::crawl
