// Crawls of a loopback site whose files no link reaches: what its
// stylesheets name, its alternates, and addresses on a former host that a
// rewrite rule brings in. Every such file is fetched, each once.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "core/sqlite.h"
#include "crawl_runner.h"
#include "fixture_server.h"
#include "unlinked_site.h"

namespace {

namespace fs = std::filesystem;
using crawltest::Ran;
using crawltest::run_bridge;
using zelto::testkit::FixtureServer;

class UnlinkedReach : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = crawltest::scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    zelto::testkit::serve_unlinked_site(server_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void crawl(std::vector<std::string> more = {}) {
    std::vector<std::string> w = {"-m",    "zelto_crawl", server_.url("/"), (dir_ / "run").string(),
                                  "--rps", "500"};
    w.insert(w.end(), more.begin(), more.end());
    // The language probe asks the alternates again, once per language.
    Ran r = run_bridge(w, {{"ZELTO_ACCEPT_LANGUAGE", "0"}});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  std::map<std::string, int> asked() const {
    std::map<std::string, int> out;
    for (const auto& r : server_.requests()) ++out[r.target];
    return out;
  }

  FixtureServer server_;
  fs::path dir_;
};

TEST_F(UnlinkedReach, StylesheetFilesAndAlternatesAreFetchedOnce) {
  crawl();
  auto seen = asked();
  for (const auto& f : zelto::testkit::unlinked_files())
    EXPECT_EQ(seen[f.path], 1) << f.how << ": " << f.path;
  // Without a rule the former host's pages stay out.
  for (const auto& f : zelto::testkit::former_host_files())
    EXPECT_EQ(seen[f.path], 0) << f.how << ": " << f.path;
  // A stylesheet's references are its resources.
  zelto::sql::Db db(dir_ / "run" / "crawl.sqlite");
  EXPECT_EQ(db.scalar("SELECT count(*) FROM resources WHERE page=? AND url=?",
                      {server_.url("/css/main.css"), server_.url("/fonts/body.woff2")})
                .as_int(),
            1);
}

TEST_F(UnlinkedReach, ARewriteRuleBringsTheFormerHostInFromEveryPlace) {
  const fs::path seeds = dir_ / "seeds.txt";
  fs::create_directories(dir_);
  std::ofstream(seeds) << zelto::testkit::former_seed(server_);
  crawl({"--rewrite", zelto::testkit::former_host_rule(server_), "--seeds", seeds.string()});
  auto seen = asked();
  for (const auto& f : zelto::testkit::former_host_files())
    EXPECT_EQ(seen[f.path], 1) << f.how << ": " << f.path;
  // The link row keeps the address the rule made.
  zelto::sql::Db db(dir_ / "run" / "crawl.sqlite");
  EXPECT_EQ(db.scalar("SELECT count(*) FROM links WHERE src=? AND dst=?",
                      {server_.url("/"), server_.url("/moved/linked")})
                .as_int(),
            1);
}

}  // namespace
