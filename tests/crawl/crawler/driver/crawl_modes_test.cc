// The crawl's modes on the demo site: sections, a watched list, seeds,
// sitemaps read first, a sample, and a depth limit.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "core/json.h"
#include "core/sqlite.h"
#include "crawl_runner.h"
#include "fixture_server.h"

namespace {

namespace fs = std::filesystem;
using crawltest::Ran;
using crawltest::run_bridge;
using zelto::sql::Db;
using zelto::testkit::Answer;
using zelto::testkit::FixtureServer;

// Each test gets its own loopback server and its own scratch folder. crawl() writes its run under
// dir_/run, and fetched_pages() and setting() open the database in that same folder, so a test
// calls them only after crawl() has returned.
class CrawlModes : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.serve_folder(crawltest::demo_site());
    server_.answer("/order-tracking/", Answer::with_status(404));
    // The folder is named after the running test, so the tests of this fixture do not meet in one
    // run folder.
    dir_ = crawltest::scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // The words in `more` follow the fixed ones, so a test passes just the options of its mode. A
  // non-zero exit is recorded with the child's standard error but does not end the test; the
  // checks after it still run.
  Ran crawl(std::vector<std::string> more, std::map<std::string, std::string> env = {}) {
    std::vector<std::string> w = {"-m",    "zelto_crawl", server_.url("/"), (dir_ / "run").string(),
                                  "--rps", "200"};
    w.insert(w.end(), more.begin(), more.end());
    Ran r = run_bridge(w, env);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }

  // Paths of the pages fetched.
  std::set<std::string> fetched_pages() {
    Db db(dir_ / "run" / "crawl.sqlite");
    std::set<std::string> out;
    const std::string origin = server_.origin();
    // "fetched" says that an answer was stored, not that it was a 200: the sample test below
    // counts the 200s apart, through the responses table.
    db.each("SELECT url FROM urls WHERE kind='html' AND state='fetched'", {},
            [&](const zelto::sql::Row& r) {
              // Cutting the origin off leaves a path with its leading slash: origin plus "/about/"
              // becomes "/about/". The port therefore never appears in an expected value.
              out.insert(r[0].as_text().substr(origin.size()));
              return true;
            });
    return out;
  }

  // A key that has no row reads as "", the same as a key stored empty.
  std::string setting(const std::string& key) {
    Db db(dir_ / "run" / "crawl.sqlite");
    auto row = db.query_one("SELECT value FROM settings WHERE key=?", {key});
    return row ? (*row)[0].as_text() : "";
  }

  // Every call writes the same urls.txt, so a second call in one test would replace the first
  // list. The stream closes on return, which puts the lines on disk before the crawl opens the
  // file.
  fs::path list_file(const std::vector<std::string>& lines) {
    fs::path p = dir_ / "urls.txt";
    std::ofstream f(p);
    for (const auto& l : lines) f << l << "\n";
    return p;
  }

  FixtureServer server_;
  fs::path dir_;
};

TEST_F(CrawlModes, SectionsKeepTheCrawlInsideTheirFolders) {
  crawl({"--sections", "/shop/green-tea/, /de/"});
  EXPECT_EQ(setting("mode"), "sections");
  // The argument has a space after its comma and the stored setting has none: the list is trimmed
  // before it is kept.
  EXPECT_EQ(setting("sections"), "/shop/green-tea/,/de/");
  auto pages = fetched_pages();
  EXPECT_TRUE(pages.count("/shop/green-tea/gyokuro/"));
  EXPECT_TRUE(pages.count("/de/kontakt/"));
  for (const auto& p : pages) {
    // The start page "/" lies in neither section but is let through, since the crawl begins there.
    // rfind(prefix, 0) == 0 is true only when the path begins with the prefix.
    EXPECT_TRUE(p == "/" || p.rfind("/shop/green-tea/", 0) == 0 || p.rfind("/de/", 0) == 0) << p;
  }
}

TEST_F(CrawlModes, AWatchedListIsFetchedWithoutDiscovery) {
  // Of the four lines the heading holds no address, one has a word after its address, one has its
  // address inside a sentence with a comma right behind it, and the last is bare. Exactly three
  // addresses must come out, without the words or the comma.
  fs::path list =
      list_file({"Addresses to watch", server_.url("/about/") + " first",
                 "see " + server_.url("/faq/") + ", then", server_.url("/shop/oolong/")});
  Ran r = crawl({"--list", list.string(), "--list-title"}, {{"ZELTO_LIST_KIND", "list"}});
  EXPECT_EQ(setting("mode"), "list");
  EXPECT_EQ(fetched_pages(), (std::set<std::string>{"/about/", "/faq/", "/shop/oolong/"}));
  Db db(dir_ / "run" / "crawl.sqlite");
  // Three rows of any kind or state mean that nothing the pages link to was queued, while the
  // links themselves are still recorded.
  EXPECT_EQ(db.scalar("SELECT count(*) FROM urls").as_int(), 3);
  EXPECT_GT(db.scalar("SELECT count(*) FROM links").as_int(), 0);
  EXPECT_TRUE(r.has("@STAGE\tsitemaps\tskipped"));
}

TEST_F(CrawlModes, SeedsReachPagesNothingLinksTo) {
  // The second seed is on another host. It must leave no row at all in urls, not even a skipped
  // one, which the last check of this test looks for.
  fs::path seeds = list_file({server_.url("/drafts/winter-menu/"), "https://elsewhere.example/"});
  crawl({"--seeds", seeds.string()});
  EXPECT_EQ(setting("mode"), "full");
  Db db(dir_ / "run" / "crawl.sqlite");
  // A seed is stored as discovered from "list", though the mode stays "full" and the crawl goes on
  // to follow links.
  EXPECT_EQ(db.scalar("SELECT discovered_from FROM urls WHERE url='" +
                      server_.url("/drafts/winter-menu/") + "' AND state='fetched'")
                .as_text(),
            "list");
  EXPECT_EQ(db.scalar("SELECT count(*) FROM urls WHERE url LIKE '%elsewhere%'").as_int(), 0);
}

TEST_F(CrawlModes, FromSitemapsReadsThemFirst) {
  Ran r = crawl({"--from-sitemaps"});
  // The line wanted has fields between its fixed start and the final "early", so both ends are
  // matched and the middle is left open.
  auto early = std::find_if(r.lines.begin(), r.lines.end(), [](const std::string& l) {
    return l.rfind("@STAGE\tsitemaps\tdone\t", 0) == 0 && l.ends_with("\tearly");
  });
  auto links = std::find(r.lines.begin(), r.lines.end(), "@STAGE\tlinks\trunning\tpages");
  ASSERT_NE(early, r.lines.end());
  EXPECT_LT(early - r.lines.begin(), links - r.lines.begin());
  // A single "running" line shows that the early reading takes the place of the later stage and is
  // not repeated.
  EXPECT_EQ(r.starting("@STAGE\tsitemaps\trunning").size(), 1u);
  EXPECT_TRUE(fetched_pages().count("/blog/tea-and-cheese-pairing/"));
}

TEST_F(CrawlModes, ASampleFetchesSomePagesOfEachGroup) {
  crawl({"--sample", "1"});
  EXPECT_EQ(setting("mode"), "sample");
  auto result = zelto::loads(setting("sample_result"));
  auto pages = fetched_pages();
  EXPECT_TRUE(pages.count("/"));
  EXPECT_EQ(result["per_group"], 1);
  // One page a group; each page that answered 200 with HTML counts in its
  // family, a page that answered otherwise (the demo's listed 403) in none.
  EXPECT_EQ(result["address_groups"], pages.size());
  long long counted = 0;
  for (const auto& [family, n] : result["families"].items()) counted += n.get<long long>();
  Db db(dir_ / "run" / "crawl.sqlite");
  // The LIKE pattern ends in % so that a type with a charset, such as "text/html; charset=utf-8",
  // counts too.
  const auto answered =
      db.scalar(
            "SELECT count(*) FROM urls JOIN responses USING(url) WHERE urls.kind='html' AND "
            "urls.state='fetched' AND responses.status=200 AND "
            "responses.content_type LIKE 'text/html%'")
          .as_int();
  // Without this, the equality below would also hold for a crawl that got no pages, as 0 == 0.
  EXPECT_GT(answered, 0);
  EXPECT_EQ(counted, answered);
  // The sample ends its queue: what is left is skipped with the reason
  // "sample" and counted.
  EXPECT_EQ(db.scalar("SELECT count(*) FROM urls WHERE state='queued'").as_int(), 0);
  const auto left =
      db.scalar("SELECT count(*) FROM urls WHERE state='skipped' AND reason='sample'");
  EXPECT_GT(left.as_int(), 0);
  EXPECT_EQ(result["left_for_sample"], left.as_int());
}

TEST_F(CrawlModes, MaxDepthLimitsClicksFromTheStart) {
  crawl({"--max-depth", "1"});
  Db db(dir_ / "run" / "crawl.sqlite");
  // Depth counts clicks from the start page, so limit 1 allows the pages it links to. Rows that
  // came from a sitemap were not reached by clicks and are left out of the maximum, as are the
  // skipped ones, which lie deeper.
  EXPECT_EQ(db.scalar("SELECT max(depth) FROM urls WHERE kind='html' AND "
                      "discovered_from<>'sitemap' AND state<>'skipped'")
                .as_int(),
            1);
  EXPECT_FALSE(fetched_pages().count("/blog/archive/"));
  // What lies deeper is kept, never fetched: skipped "depth", one link past
  // the limit, and counted in the setting "deeper".
  const long long deeper =
      db.scalar("SELECT count(*) FROM urls WHERE state='skipped' AND reason='depth'").as_int();
  EXPECT_GT(deeper, 0);
  // The smallest depth among the rows left out is 2, so nothing within the limit was turned away.
  EXPECT_EQ(db.scalar("SELECT min(depth) FROM urls WHERE reason='depth'").as_int(), 2);
  EXPECT_EQ(db.scalar("SELECT value FROM settings WHERE key='deeper'").as_text(),
            std::to_string(deeper));
}

// A URL past the depth limit that robots.txt disallows would never be
// fetched without the limit either: it is not among those the limit kept
// out.
TEST(DepthLimit, URLsRobotsTxtDisallowsAreNotCountedDeeper) {
  FixtureServer site;
  Answer robots = Answer::with_status(200, "User-agent: *\nDisallow: /private/\n");
  robots.content_type = "text/plain";
  site.answer("/robots.txt", robots);
  site.answer("/", Answer::html("<title>Home</title><a href='/a'>a</a><a href='/b'>b</a>"));
  site.answer("/a", Answer::html("<title>A</title><a href='/a/deep'>deep</a>"
                                 "<a href='/private/one'>one</a>"));
  site.answer("/b", Answer::html("<title>B</title><a href='/private/two'>two</a>"));
  const fs::path out = crawltest::scratch("depth-robots") / "run";
  Ran r = run_bridge(
      {"-m", "zelto_crawl", site.url("/"), out.string(), "--rps", "200", "--max-depth", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  Db db(out / "crawl.sqlite");
  // The home page gives /a and /b at depth 1. Their links give three addresses at depth 2:
  // /a/deep, /private/one and /private/two. The two under /private/ are disallowed, so one row and
  // a count of "1" remain.
  std::set<std::string> deeper;
  db.each("SELECT url FROM urls WHERE state='skipped' AND reason='depth'", {},
          [&](const zelto::sql::Row& row) {
            deeper.insert(row[0].as_text().substr(site.origin().size()));
            return true;
          });
  EXPECT_EQ(deeper, std::set<std::string>{"/a/deep"});
  EXPECT_EQ(db.scalar("SELECT value FROM settings WHERE key='deeper'").as_text(), "1");
}

}  // namespace
