// Crawls of the test kit's hostile site on loopback: every link of an odd
// page kept, each address requested as it was linked, redirects brought
// to the links' normal form, a sample that ends its queue, and the note
// for an option that does nothing yet.

// GCC 12 at -O3 takes the SQL values built from initializer lists below for
// uninitialised storage inside std::variant; they are not.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/json.h"
#include "core/sqlite.h"
#include "crawl_runner.h"
#include "fixture_server.h"
#include "hostile_addresses.h"
#include "hostile_pages.h"

namespace {

namespace fs = std::filesystem;
using crawltest::Ran;
using crawltest::run_bridge;
using zelto::sql::Db;
using zelto::sql::Row;
using zelto::testkit::FixtureServer;

// Each test sets up `server_`, runs one whole crawl into `run()`, and then compares two
// independent records of it: the requests the server received, through `asked`, and the rows the
// crawl stored, through `column`. The crawl must have ended before either is read.
class HostileSite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = crawltest::scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Extra arguments go after the common ones. The status is checked with EXPECT because gtest's
  // ASSERT macros cannot be used in a function that returns a value; a failed crawl is therefore
  // reported and the test carries on.
  Ran crawl(const std::string& start, std::vector<std::string> more = {}) {
    std::vector<std::string> w = {"-m", "zelto_crawl", start, run().string(), "--rps", "500"};
    w.insert(w.end(), more.begin(), more.end());
    Ran r = run_bridge(w);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }

  fs::path run() const { return dir_ / "run"; }

  // How often the server was asked for each request target.
  std::map<std::string, int> asked() const {
    // Keyed by the target as the server recorded it, so two spellings of one address count
    // separately.
    std::map<std::string, int> out;
    for (const auto& r : server_.requests()) ++out[r.target];
    return out;
  }

  // Returns the first column of every row as text, which is why counts are compared with strings
  // such as "0". A query without rows gives an empty vector, so an address that was never stored
  // fails a comparison with {"fetched"} just as a wrong state does.
  std::vector<std::string> column(const std::string& sql, const zelto::sql::Params& params = {}) {
    Db db(run() / "crawl.sqlite");
    std::vector<std::string> out;
    db.each(sql, params, [&](const Row& r) {
      out.push_back(r[0].as_text());
      return true;
    });
    return out;
  }

  FixtureServer server_;
  fs::path dir_;
};

TEST_F(HostileSite, EveryLinkOfAnOddPageIsStoredAndFollowed) {
  zelto::testkit::serve_hostile_pages(server_);
  crawl(server_.url("/"));
  const std::string origin = server_.origin();
  for (const auto& c : zelto::testkit::hostile_pages()) {
    std::vector<std::string> stored;
    // Rows are read in rowid order and stripped of the origin, so the comparison below covers the
    // order of the links and any repeats, not just which ones are there.
    for (const auto& dst :
         column("SELECT dst FROM links WHERE src=? ORDER BY rowid", {origin + c.path}))
      stored.push_back(dst.substr(origin.size()));
    EXPECT_EQ(stored, c.links) << c.what;
    // Being stored as a link is not enough: each address must also have its own row in `urls`,
    // ending as fetched.
    for (const auto& path : c.links) {
      EXPECT_EQ(column("SELECT state FROM urls WHERE url=?", {origin + path}),
                std::vector<std::string>{"fetched"})
          << c.what << ": " << path;
    }
  }
}

TEST_F(HostileSite, EachAddressIsRequestedOnceAsItWasLinked) {
  zelto::testkit::serve_hostile_addresses(server_);
  crawl(server_.url("/"));
  // A modifiable copy: looking up a target that was never requested adds it with a count of 0,
  // which then fails the check for exactly 1.
  auto seen = asked();
  std::set<std::string> targets;
  for (const auto& c : zelto::testkit::hostile_links()) {
    targets.insert(c.target);
    EXPECT_EQ(seen[c.target], 1) << c.what << ": " << c.href;
  }
  // Nothing else was asked of the site but its own files.
  for (const auto& [target, times] : seen) {
    // Besides the linked targets, this admits the start page, the redirect paths and the files a
    // crawl asks for by itself. A new request of that sort made by the crawler has to be added
    // here.
    bool known = targets.count(target) || target == "/" || target == "/target" ||
                 target.starts_with("/r/") || target == "/robots.txt" || target == "/llms.txt" ||
                 target.starts_with("/.well-known/") ||
                 target.find("sitemap") != std::string::npos ||
                 target == "/favicon.ico";  // what a page naming no icon has the browser ask for
    EXPECT_TRUE(known) << "an address nobody linked was requested: " << target;
  }
  // One row per resource, and every linked page answered.
  EXPECT_EQ(column("SELECT count(*) FROM urls WHERE url LIKE '%passwd%'"),
            std::vector<std::string>{"1"});
  // A missing icon may answer 404 without failing the test, since no page linked it.
  EXPECT_EQ(column("SELECT count(*) FROM responses WHERE status=404 AND url NOT LIKE "
                   "'%/favicon.ico'"),
            std::vector<std::string>{"0"});
}

TEST_F(HostileSite, RedirectTargetsTakeTheNormalFormAndNoPassword) {
  zelto::testkit::serve_hostile_addresses(server_);
  crawl(server_.url("/"));
  // Differently written redirects all lead to this one address, so a count of 1 shows they were
  // recognised as the same resource.
  EXPECT_EQ(asked()[zelto::testkit::REDIRECT_TARGET], 1);
  for (const auto& r : server_.requests())
    EXPECT_EQ(r.header("Authorization"), "") << "sent with " << r.target;
  const std::string target = server_.url(zelto::testkit::REDIRECT_TARGET);
  // The stored target must be the full address in its normal form, whatever the redirect itself
  // sent.
  for (const auto& c : zelto::testkit::hostile_redirects()) {
    EXPECT_EQ(column("SELECT redirect_to FROM responses WHERE url=?", {server_.url(c.path)}),
              std::vector<std::string>{target})
        << c.what;
  }
  // The first two queries look for a password left in either table; the third looks for a second
  // spelling of the target stored beside the normal one.
  for (const char* sql : {"SELECT count(*) FROM urls WHERE url LIKE '%secret%'",
                          "SELECT count(*) FROM responses WHERE redirect_to LIKE '%secret%'",
                          "SELECT count(*) FROM urls WHERE url LIKE '%target%' AND url<>?"}) {
    std::string query = sql;
    zelto::sql::Params params;
    // Only the third query has a placeholder, so the parameter is added only where there is one to
    // bind.
    if (query.find('?') != std::string::npos) params.push_back(target);
    EXPECT_EQ(column(query, params), std::vector<std::string>{"0"}) << sql;
  }
}

// A sample of 1 leaves nothing queued: the rest becomes skipped with the reason `sample`. The
// number left must agree in three places: the rows in `urls`, the ledger event with an empty
// address, and `left_for_sample` in the stored result.
TEST_F(HostileSite, ASampleEndsItsQueue) {
  server_.serve_folder(crawltest::demo_site());
  crawl(server_.url("/"), {"--sample", "1"});
  EXPECT_EQ(column("SELECT value FROM settings WHERE key='sample'"), std::vector<std::string>{"1"});
  EXPECT_EQ(column("SELECT count(*) FROM urls WHERE state='queued'"),
            std::vector<std::string>{"0"});
  auto left = column("SELECT count(*) FROM urls WHERE state='skipped' AND reason='sample'");
  ASSERT_EQ(left.size(), 1u);
  // Without this check the test would also pass on a site too small for the sample to cut anything
  // off.
  EXPECT_NE(left[0], "0");
  EXPECT_EQ(column("SELECT reason FROM ledger_events WHERE state='skipped' AND url=''"),
            std::vector<std::string>{"sample: " + left[0] + " URLs left"});
  auto result = zelto::loads(column("SELECT value FROM settings WHERE key='sample_result'").at(0));
  EXPECT_EQ(std::to_string(result["left_for_sample"].get<long long>()), left[0]);
}

// The only page has no links, so the check runs with nothing to do and still has to print its
// line, with both numbers 0.
TEST_F(HostileSite, TheExternalSwitchChecksTheOffSiteLinks) {
  server_.answer("/", zelto::testkit::Answer::html("<title>x</title><p>one page</p>"));
  Ran r = crawl(server_.url("/"), {"--external"});
  EXPECT_TRUE(r.starting("@NOTE\texternal\t").empty());
  EXPECT_EQ(r.starting("@EXT\t"), std::vector<std::string>{"@EXT\t0\t0"});
  EXPECT_EQ(column("SELECT value FROM settings WHERE key='external'"),
            std::vector<std::string>{"yes"});
}

}  // namespace
