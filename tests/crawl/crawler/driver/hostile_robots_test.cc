// Crawls of hostile sites over robots.txt: each case is a small site on two
// ports of 127.0.0.1 (one host, two origins), crawled through the engine
// host; what must be fetched is fetched, and what a robots.txt disallows is
// stored as skipped with the reason "robots" and never asked for.
#include <gtest/gtest.h>

#include "core/sqlite.h"
#include "crawl_runner.h"
#include "fixture_server.h"
#include "hostile_robots.h"

namespace {

namespace fs = std::filesystem;
using crawltest::Ran;
using crawltest::run_bridge;
using zelto::sql::Db;
using zelto::testkit::Answer;
using zelto::testkit::FixtureServer;
using zelto::testkit::hostile::robots_origin_sites;
using zelto::testkit::hostile::TwoOriginSite;

std::string with_origins(std::string text, const FixtureServer& a, const FixtureServer& b) {
  for (auto [mark, origin] : {std::pair{"{{a}}", a.origin()}, std::pair{"{{b}}", b.origin()}}) {
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
      text.replace(at, std::string(mark).size(), origin);
  }
  return text;
}

// "a/path" or "b/path" as an address of the right server.
std::string address(const std::string& where, const FixtureServer& a, const FixtureServer& b) {
  return (where[0] == 'a' ? a : b).url(where.substr(1));
}

void serve(FixtureServer& server, const std::string& robots,
           const std::map<std::string, std::string>& pages, const FixtureServer& a,
           const FixtureServer& b) {
  server.answer("/robots.txt",
                robots.empty()
                    ? Answer::with_status(404)
                    : Answer::with_status(200, robots).header("Content-Type", "text/plain"));
  for (const auto& [path, html] : pages)
    server.answer(path, Answer::html(with_origins(html, a, b)));
}

std::string state_of(Db& db, const std::string& url) {
  auto row = db.query_one("SELECT state, coalesce(reason,'') FROM urls WHERE url=?", {url});
  return row ? (*row)[0].as_text() + " " + (*row)[1].as_text() : "(not met)";
}

TEST(HostileRobots, EachOriginObeysItsOwnRobotsTxt) {
  for (const TwoOriginSite& site : robots_origin_sites()) {
    SCOPED_TRACE(site.name);
    FixtureServer a, b;
    serve(a, site.robots_a, site.pages_a, a, b);
    serve(b, site.robots_b, site.pages_b, a, b);
    for (const auto& [path, target] : site.redirects_a)
      a.answer(path, Answer::redirect(with_origins(target, a, b), 301));
    fs::path out = crawltest::scratch("hostile-robots") / "run";
    Ran r = run_bridge({"-m", "zelto_crawl", a.url("/"), out.string(), "--rps", "500"});
    ASSERT_EQ(r.status, 0) << r.err;
    Db db(out / "crawl.sqlite");
    for (const auto& page : site.fetched)
      EXPECT_EQ(state_of(db, address(page, a, b)).rfind("fetched ", 0), 0u)
          << page << " is " << state_of(db, address(page, a, b));
    for (const auto& page : site.robots_skipped) {
      EXPECT_EQ(state_of(db, address(page, a, b)), "skipped robots") << page;
      auto& server = page[0] == 'a' ? a : b;
      EXPECT_TRUE(server.requests_to(page.substr(1)).empty()) << page << " was asked for";
    }
    // Each origin's robots.txt is read once, and only when a page there is due.
    EXPECT_EQ(a.requests_to("/robots.txt").size(), 1u);
    EXPECT_LE(b.requests_to("/robots.txt").size(), 1u);
    fs::remove_all(out.parent_path());
  }
}

}  // namespace
