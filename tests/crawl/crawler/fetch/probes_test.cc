// The start-of-crawl probes: a TLS server with an expired certificate
// (openssl s_server), and the plain-http variant of an https start.
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "closed_port.h"
#include "core/clock.h"
#include "fetch_fixture.h"
#include "fixture_server.h"

// POSIX leaves the declaration of this variable to the program. It is passed to posix_spawnp so
// that the child gets this process's environment.
extern char** environ;

namespace zelto::crawl::test {
namespace {

namespace fs = std::filesystem;

// A self-signed certificate for "localhost" that expired yesterday.
void write_expired_certificate(const fs::path& cert, const fs::path& key) {
  EVP_PKEY* pkey = EVP_RSA_gen(2048);
  X509* x = X509_new();
  // The version field counts from zero, so 2 means X.509 v3, the version that allows the extension
  // added below.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 7);
  // Both offsets are seconds from now: the certificate became valid two days ago and ran out one
  // day ago, so it had a proper one-day life.
  X509_gmtime_adj(X509_getm_notBefore(x), -2 * 86400);
  X509_gmtime_adj(X509_getm_notAfter(x), -1 * 86400);
  X509_set_pubkey(x, pkey);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  // Using the subject's name as the issuer's too, and signing with the certificate's own key, is
  // what makes it self-signed.
  X509_set_issuer_name(x, name);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, x, x, nullptr, nullptr, 0);
  X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "DNS:localhost");
  // X509_add_ext stores a copy, so the extension made here still has to be freed separately.
  X509_add_ext(x, san, -1);
  X509_EXTENSION_free(san);
  // The signature covers all the fields set above, so it has to come after them. A later change to
  // the certificate would make it invalid.
  X509_sign(x, pkey, EVP_sha256());
  FILE* f = std::fopen(cert.c_str(), "w");
  PEM_write_X509(f, x);
  std::fclose(f);
  f = std::fopen(key.c_str(), "w");
  // With no cipher and no passphrase the key is written unencrypted, so openssl s_server can load
  // it without asking for a password.
  PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  X509_free(x);
  EVP_PKEY_free(pkey);
}

// sin_port stays 0, which makes the kernel choose an unused port. getsockname reads the choice
// back, and closing the socket releases the port for the server started later.
int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// This makes a plain TCP connection and closes it at once, with no TLS handshake, so it tells only
// whether something listens on the port.
bool accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// Each test gets an empty store in a temporary directory of its process. A test that starts a
// server leaves its pid in server_pid, and TearDown ends it.
class ProbeTest : public FetchTest {
 protected:
  void SetUp() override {
    FetchTest::SetUp();
    dir = fs::temp_directory_path() / ("zelto-probes-" + std::to_string(getpid()));
    fs::create_directories(dir);
    st = std::make_unique<Store>(dir / "crawl.sqlite");
  }
  void TearDown() override {
    // The test for a positive pid matters: kill with -1 would signal every process this user may
    // signal. waitpid then reaps the child so that no zombie stays behind.
    if (server_pid > 0) {
      kill(server_pid, SIGTERM);
      waitpid(server_pid, nullptr, 0);
    }
    // The environment belongs to the whole process, so a value left here would reach the tests
    // that follow.
    unsetenv("ZELTO_CA_FILE");
    // The store is released before its directory is removed, so that its database file is no
    // longer in use.
    st.reset();
    fs::remove_all(dir);
    FetchTest::TearDown();
  }
  fs::path dir;
  std::unique_ptr<Store> st;
  pid_t server_pid = -1;
};

TEST_F(ProbeTest, ExpiredCertificateIsReported) {
  if (std::system("command -v openssl >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "openssl is not installed";
  write_expired_certificate(dir / "cert.pem", dir / "key.pem");
  // The certificate is trusted, so the only fault left is its age.
  setenv("ZELTO_CA_FILE", (dir / "cert.pem").c_str(), 1);
  const int port = free_port();
  std::string accept = std::to_string(port), cert = (dir / "cert.pem").string(),
              key = (dir / "key.pem").string();
  // The array holds pointers into accept, cert and key, so those strings must live until the spawn
  // is done. The closing nullptr marks the end of the arguments.
  const char* argv[] = {"openssl", "s_server",   "-quiet", "-www",      "-accept", accept.c_str(),
                        "-cert",   cert.c_str(), "-key",   key.c_str(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  ASSERT_EQ(
      posix_spawnp(&server_pid, "openssl", &quiet, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&quiet);
  // The server needs a moment to start listening. The loop sleeps at most 100 times 50 ms, about
  // five seconds, before the assertion gives up.
  for (int i = 0; i < 100 && !accepts(port); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(accepts(port)) << "openssl s_server did not start";

  // The host has to be "localhost", the name in the certificate; otherwise a name mismatch would
  // be a second fault beside the expiry.
  const std::string start = "https://localhost:" + accept + "/";
  probe_tls(*st, start);
  auto rows = st->db.query("SELECT url, status, purpose, body FROM probes");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].as_text(), start);
  EXPECT_EQ(rows[0][1].as_int(), 1);
  EXPECT_EQ(rows[0][2].as_text(), "tls");
  Json body = Json::parse(rows[0][3].as_text());
  EXPECT_EQ(body["verify"], "certificate has expired") << body.dump();
  EXPECT_FALSE(body.contains("verify_error"));
  // rfind from position 0 tests for a prefix, so TLSv1.2 and TLSv1.3 both pass, whichever the two
  // sides agree on.
  EXPECT_EQ(body["protocol"].get<std::string>().rfind("TLSv1.", 0), 0u) << body.dump();
  // The dates are compared as text, which gives the order in time for ISO 8601 strings in UTC.
  EXPECT_LT(body["not_after"].get<std::string>(), iso8601_utc(now()));
  EXPECT_TRUE(body.contains("old"));

  // The count stays at the one row of the https probe above, so the http address added none.
  probe_tls(*st, "http://localhost:" + accept + "/");
  EXPECT_EQ(st->db.scalar("SELECT COUNT(*) FROM probes").as_int(), 1) << "http starts are skipped";
}

// A probe that cannot connect still writes its row; the body then has verify_error instead of
// verify.
TEST_F(ProbeTest, NothingListeningIsAConnectionError) {
  const zelto::testkit::ClosedPort closed;
  probe_tls(*st, "https://127.0.0.1:" + std::to_string(closed.port()) + "/");
  Json body = Json::parse(st->db.scalar("SELECT body FROM probes").as_text());
  EXPECT_FALSE(body.contains("verify"));
  EXPECT_EQ(body["verify_error"].get<std::string>().rfind("ConnectionRefusedError: ", 0), 0u)
      << body.dump();
  EXPECT_TRUE(body.contains("cert_error"));
}

TEST_F(ProbeTest, HttpVariantOfAnHttpsStart) {
  testkit::FixtureServer server;
  // The fixture server speaks plain http, yet its port is put into an https address. The probe has
  // to change only the scheme and keep port and path to reach /shop.
  const std::string https = "https://127.0.0.1:" + std::to_string(server.port()) + "/shop";
  server.answer("/shop", testkit::Answer::redirect(https, 301));
  probe_http(*st, https, 100);
  auto row = st->db.query_one("SELECT url, status, redirect_to, purpose FROM probes");
  // The query may give no row, so this is asserted before the result is dereferenced.
  ASSERT_TRUE(row);
  EXPECT_EQ((*row)[0].as_text(), server.url("/shop"));
  EXPECT_EQ((*row)[1].as_int(), 301);
  EXPECT_EQ((*row)[2].as_text(), https);
  EXPECT_EQ((*row)[3].as_text(), "http variant of the start URL");
}

}  // namespace
}  // namespace zelto::crawl::test
