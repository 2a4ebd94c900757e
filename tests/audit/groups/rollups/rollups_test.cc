// The roll-up checks on stored crawls.
#include <fcntl.h>
#include <gtest/gtest.h>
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
#include <thread>

#include "audit/groups/rollups/rollups.h"
#include "core/sqlite.h"
#include "crawl/crawler/net/site_probes.h"
#include "crawl/crawler/store/store.h"
#include "stored_crawl.h"

extern char** environ;

namespace zelto::checks::rollups_group {
namespace {

using testing::StoredCrawl;
using testing::StoredPage;

const std::string S = "https://shop.test/";

Final outcome_of(const std::filesystem::path& run, const std::string& id) {
  Crawl c(run);
  for (auto& [cid, o] : rollups_group::run(c))
    if (cid == id) return resolve(o);
  ADD_FAILURE() << "no outcome for " << id;
  return {};
}

void sql_rows(const std::filesystem::path& run, const std::vector<std::string>& statements) {
  sql::Db db(run / "crawl.sqlite");
  for (const auto& s : statements) db.execute(s);
  db.commit();
}

TEST(Orphans, FlagsAListedIndexablePageNoLinkReaches) {
  StoredCrawl s(S);
  s.page({.url = S, .html = "<a href='/a'>a</a>", .title = "Home"});
  s.page({.url = S + "a", .html = "<p>a</p>", .title = "A"});
  s.page({.url = S + "listed", .html = "<p>only in the sitemap</p>", .title = "Listed"});
  s.page({.url = S + "gone", .html = "<p>gone</p>", .status = 404});
  s.save();
  sql_rows(
      s.run,
      {"INSERT INTO links(src, dst, anchor, rel) VALUES('" + S + "', '" + S + "a', 'a', '')",
       "INSERT INTO links(src, dst, anchor, rel) VALUES('" + S + "listed', '" + S +
           "listed', 'self', '')",
       "INSERT INTO sitemap_entries VALUES('" + S + "sitemap.xml', '" + S + "a')",
       "INSERT INTO sitemap_entries VALUES('" + S + "sitemap.xml', '" + S + "listed')",
       "INSERT INTO sitemap_entries VALUES('" + S + "sitemap.xml', '" + S + "gone')",
       "INSERT INTO sitemap_entries VALUES('" + S + "sitemap.xml', '" + S + "never-fetched')"});
  Final f = outcome_of(s.run, "LI-021");
  ASSERT_EQ(f.findings.size(), 1u);
  EXPECT_EQ(f.findings[0].url, S + "listed");
  EXPECT_EQ(f.findings[0].evidence.rfind("found in the sitemap, no followed internal link", 0), 0u);
  EXPECT_EQ(f.judged, 2);         // listed, gone (404: judged, passes)
  EXPECT_EQ(f.not_checkable, 2);  // /a is reached, never-fetched was not fetched
  EXPECT_EQ(f.needs, "URLs from the sitemap (Search Console and logs not connected) + links");
}

TEST(Orphans, NamesSearchConsoleAndKeepsASitemapsClaim) {
  StoredCrawl s(S);
  s.page({.url = S, .html = "<p>home</p>", .title = "Home"});
  s.page({.url = S + "b", .html = "<p>b</p>", .title = "B"});
  s.page({.url = S + "c", .html = "<p>c</p>", .title = "C"});
  s.save();
  sql_rows(s.run,
           {"INSERT INTO links(src, dst, anchor, rel) VALUES('" + S + "', '" + S + "', 'self', '')",
            "CREATE TABLE source_pages(url TEXT, source TEXT)",
            "INSERT INTO source_pages VALUES('https://SHOP.test/b', 'Search Console')",
            "INSERT INTO source_pages VALUES('" + S + "c', 'Search Console')",
            "INSERT INTO sitemap_entries VALUES('" + S + "sitemap.xml', '" + S + "c')"});
  Final f = outcome_of(s.run, "LI-021");
  ASSERT_EQ(f.findings.size(), 2u);
  EXPECT_EQ(f.findings[0].url, S + "b");
  EXPECT_EQ(f.findings[0].evidence.rfind("found in Search Console,", 0), 0u);
  EXPECT_EQ(f.findings[1].evidence.rfind("found in the sitemap,", 0), 0u);
  EXPECT_EQ(f.needs, "URLs from the sitemap, Search Console and logs + links");
}

TEST(Orphans, IsNotCheckableOnACrawlWithoutItsLinks) {
  StoredCrawl s(S);
  s.page({.url = S, .html = "<p>home</p>"});
  s.save();
  sql_rows(s.run, {"INSERT INTO sitemap_entries VALUES('" + S + "sitemap.xml', '" + S + "x')"});
  EXPECT_EQ(outcome_of(s.run, "LI-021"), (Final{{}, 0, 1, "this crawl kept no links"}));
}

// A self-signed certificate for `name`, valid now.
void write_certificate(const std::string& name, const std::filesystem::path& cert,
                       const std::filesystem::path& key) {
  EVP_PKEY* pkey = EVP_RSA_gen(2048);
  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 9);
  X509_gmtime_adj(X509_getm_notBefore(x), -86400);
  X509_gmtime_adj(X509_getm_notAfter(x), 86400);
  X509_set_pubkey(x, pkey);
  X509_NAME* subject = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
  X509_set_issuer_name(x, subject);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, x, x, nullptr, nullptr, 0);
  std::string alt = "DNS:" + name;
  X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, alt.c_str());
  X509_add_ext(x, san, -1);
  X509_EXTENSION_free(san);
  X509_sign(x, pkey, EVP_sha256());
  FILE* f = std::fopen(cert.c_str(), "w");
  PEM_write_X509(f, x);
  std::fclose(f);
  f = std::fopen(key.c_str(), "w");
  PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  X509_free(x);
  EVP_PKEY_free(pkey);
}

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

// openssl s_server on 127.0.0.1 presenting a trusted certificate for
// `name`, whatever name the client sends.
class TlsServer {
 public:
  TlsServer(const std::filesystem::path& dir, const std::string& name) : port_(free_port()) {
    write_certificate(name, dir / "cert.pem", dir / "key.pem");
    setenv("ZELTO_CA_FILE", (dir / "cert.pem").c_str(), 1);
    std::string accept = std::to_string(port_), cert = (dir / "cert.pem").string(),
                key = (dir / "key.pem").string();
    const char* argv[] = {"openssl", "s_server",   "-quiet", "-www",      "-accept", accept.c_str(),
                          "-cert",   cert.c_str(), "-key",   key.c_str(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnp(&pid_, "openssl", &quiet, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&quiet);
    for (int i = 0; i < 100 && !accepts(port_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~TlsServer() {
    unsetenv("ZELTO_CA_FILE");
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }

 private:
  int port_;
  pid_t pid_ = -1;
};

TEST(Sni, ACertificateForAnotherNameFailsTheSite) {
  if (std::system("command -v openssl >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "openssl is not installed";
  auto dir = std::filesystem::temp_directory_path() / ("zelto-sni-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* name;  // the certificate's
    std::size_t findings;
  } cases[] = {{"other.example", 1}, {"localhost", 0}};
  for (const auto& c : cases) {
    TlsServer server(dir, c.name);
    ASSERT_TRUE(accepts(server.port())) << "openssl s_server did not start";
    const std::string start = "https://localhost:" + std::to_string(server.port()) + "/";
    StoredCrawl s(start);
    s.page({.url = start, .html = "<p>home</p>"});
    s.save();
    {
      crawl::Store st(s.run / "crawl.sqlite");
      crawl::probe_tls(st, start);
      st.db.commit();
    }
    Final f = outcome_of(s.run, "SE-019");
    EXPECT_EQ(f.judged, 1) << c.name << ": " << f.needs;
    EXPECT_EQ(f.needs, "TLS probe");
    ASSERT_EQ(f.findings.size(), c.findings) << c.name;
    if (c.findings) {
      EXPECT_EQ(f.findings[0].url, start);
      EXPECT_EQ(f.findings[0].evidence.rfind("with the site's name sent (SNI), the server answers "
                                             "with a certificate for another name: ",
                                             0),
                0u)
          << f.findings[0].evidence;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(Sni, SaysWhyItCannotJudge) {
  struct Case {
    std::string start;
    std::optional<std::string> body;  // the TLS row's; nullopt: no row
    Final want;
  } cases[] = {
      {"http://shop.test/", "{}", {{}, 0, 0, "TLS probe (an http site)"}},
      {S, std::nullopt, {{}, 0, 1, "TLS probe (not made by this crawl)"}},
      {S, "", {{}, 0, 1, "TLS probe (the TLS connection failed: no answer)"}},
      {S,
       R"({"verify_error": "ConnectionRefusedError: refused", "cert_error": "x"})",
       {{}, 0, 1, "TLS probe (the TLS connection failed: ConnectionRefusedError: refused)"}},
      {S, R"({"verify": "certificate has expired"})", {{}, 1, 0, "TLS probe"}},
      {S,
       R"({"verify": "Hostname mismatch"})",
       {{{S,
          "with the site's name sent (SNI), the server answers with a certificate for another "
          "name: Hostname mismatch"}},
        1,
        0,
        "TLS probe"}},
  };
  for (const auto& c : cases) {
    StoredCrawl s(c.start);
    s.page({.url = c.start, .html = "<p>home</p>"});
    s.save();
    if (c.body)
      sql_rows(s.run, {"INSERT INTO probes(url, status, purpose, body) VALUES('" + c.start +
                       "', 1, 'tls', '" + *c.body + "')"});
    EXPECT_EQ(outcome_of(s.run, "SE-019"), c.want) << c.body.value_or("no row");
  }
}

TEST(TitlesAndH1s, FlagsMissingAndSharedOnesIgnoringCase) {
  StoredCrawl s(S);
  s.page({.url = S, .html = "<h1>Welcome</h1>", .title = " Home ", .h1 = "Welcome"});
  s.page({.url = S + "a", .html = "<p>a</p>", .title = "home", .h1 = "Tea"});
  s.page({.url = S + "b", .html = "<p>b</p>", .h1 = "tea"});
  s.page({.url = S + "c", .html = "<h1>  </h1><h1><img alt=' Teapots '></h1>", .title = "C"});
  s.page({.url = S + "d", .html = "<h1 aria-label='Kettles'></h1>", .title = "D"});
  s.page({.url = S + "e", .html = "<p>none</p>", .title = "E", .h1 = "TEA"});
  s.page({.url = S + "f", .html = "<p>no h1</p>", .title = "F"});
  s.page({.url = S + "x", .html = "<p>x</p>", .status = 404, .title = "home"});  // not indexable
  s.save();
  Final f = outcome_of(s.run, "TE-018B");
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& x : f.findings) got.emplace_back(x.url, x.evidence);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {S, "title shared with 1 other indexable page"},
                     {S + "a",
                      "title shared with 1 other indexable page; H1 shared with 2 other "
                      "indexable pages"},
                     {S + "b", "no title; H1 shared with 2 other indexable pages"},
                     {S + "e", "H1 shared with 2 other indexable pages"},
                     {S + "f", "no H1"},
                 }));
  EXPECT_EQ(f.judged, 7);
  EXPECT_EQ(f.not_checkable, 0);
}

}  // namespace
}  // namespace zelto::checks::rollups_group
