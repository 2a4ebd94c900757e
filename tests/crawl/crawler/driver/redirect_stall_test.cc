// Redirects to other origins of the crawled host: another port where
// nothing listens, or a scheme the crawl never fetches (ftp:, gopher:,
// dict:, ldap:, tftp:). A scheme the crawl does not fetch needs no
// robots.txt; another origin's robots.txt is read once, beside the crawl,
// not with waits between tries on its way. The crawl of a site with fifty
// such redirects takes about what the same site takes with fifty plain
// redirects, and each target is stored with its own reason.

// GCC 12 at -O3 takes the SQL values built from initializer lists below for
// uninitialised storage inside std::variant; they are not.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <chrono>

#include <gtest/gtest.h>

#include "closed_port.h"
#include "core/sqlite.h"
#include "crawl_runner.h"
#include "fixture_server.h"

namespace {

namespace fs = std::filesystem;
using crawltest::Ran;
using crawltest::run_bridge;
using zelto::sql::Db;
using zelto::testkit::Answer;
using zelto::testkit::ClosedPort;
using zelto::testkit::FixtureServer;

constexpr int kRedirects = 50;
constexpr int kPlain = 10;
const char* const kOddSchemes[] = {"ftp", "gopher", "dict", "ldap", "tftp"};

// The target of redirect i: every sixth an http address on a closed port,
// the others one of the odd schemes on a closed port, or (plain) a page of
// the site itself.
std::string target(int i, int port, bool plain, const FixtureServer& server) {
  if (plain) return server.url("/plain/" + std::to_string(i % kPlain));
  const std::string where = "://127.0.0.1:" + std::to_string(port) + "/x" + std::to_string(i);
  if (i % 6 == 0) return "http" + where;
  return std::string(kOddSchemes[i % 5]) + where;
}

struct Crawled {
  double seconds = 0;
  fs::path out;
  Ran ran;
};

Crawled crawl(FixtureServer& server, int port, bool plain) {
  std::string home = "<title>home</title>";
  for (int i = 0; i < kRedirects; ++i) home += "<a href='/r/" + std::to_string(i) + "'>r</a>";
  for (int i = 0; i < kPlain; ++i) home += "<a href='/plain/" + std::to_string(i) + "'>p</a>";
  server.answer("/", Answer::html(home));
  for (int i = 0; i < kRedirects; ++i)
    server.answer("/r/" + std::to_string(i), Answer::redirect(target(i, port, plain, server), 302));
  for (int i = 0; i < kPlain; ++i)
    server.answer("/plain/" + std::to_string(i), Answer::html("<title>plain</title><p>p</p>"));
  Crawled c;
  c.out = crawltest::scratch(plain ? "plain-redirects" : "odd-redirects") / "run";
  const auto began = std::chrono::steady_clock::now();
  c.ran = run_bridge({"-m", "zelto_crawl", server.url("/"), c.out.string(), "--rps", "500"});
  c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return c;
}

TEST(RedirectStall, RedirectsToClosedPortsAndOddSchemesCostAboutWhatPlainRedirectsCost) {
  const ClosedPort closed;
  const int port = closed.port();
  FixtureServer plain_site;
  Crawled plain = crawl(plain_site, port, true);
  ASSERT_EQ(plain.ran.status, 0) << plain.ran.err;
  FixtureServer odd_site;
  Crawled odd = crawl(odd_site, port, false);
  ASSERT_EQ(odd.ran.status, 0) << odd.ran.err;
  EXPECT_FALSE(odd.ran.has("@BLOCK\t")) << odd.ran.err;
  // The same pages and requests to the site: only the targets differ. Each
  // try of another origin's robots.txt with its waits cost 8 s a target.
  EXPECT_LT(odd.seconds, 3 * plain.seconds + 5)
      << odd.seconds << " s with the odd redirects, " << plain.seconds << " s without";

  Db db(odd.out / "crawl.sqlite");
  EXPECT_EQ(db.scalar("SELECT count(*) FROM urls WHERE state='queued'").as_int(), 0);
  EXPECT_EQ(db.scalar("SELECT count(*) FROM urls WHERE reason IN ('robots','robots.txt')").as_int(),
            0)
      << "no robots.txt kept these targets out";
  for (int i = 0; i < kRedirects; ++i) {
    const std::string to = target(i, port, false, odd_site);
    SCOPED_TRACE(to);
    auto row = db.query_one("SELECT state, coalesce(reason,'') FROM urls WHERE url=?", {to});
    ASSERT_TRUE(row) << "every target is stored with its reason";
    EXPECT_EQ((*row)[0].as_text(), "skipped");
    EXPECT_EQ((*row)[1].as_text(), i % 6 == 0 ? "origin unreachable" : "not http");
  }
  fs::remove_all(plain.out.parent_path());
  fs::remove_all(odd.out.parent_path());
}

}  // namespace
