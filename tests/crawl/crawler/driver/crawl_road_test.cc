// Small loopback sites that meet the crawl's discovery at its edges: a
// robots.txt that names its sitemap by a relative address, and the images a
// stylesheet names while the live image sample passes pages over.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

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

Answer text(std::string body, std::string type) {
  Answer a = Answer::html(std::move(body));
  a.content_type = std::move(type);
  return a;
}

std::string state_of(Db& db, const std::string& url) {
  auto row =
      db.query_one("SELECT state || ' ' || coalesce(reason, '') FROM urls WHERE url=?", {url});
  return row ? (*row)[0].as_text() : "absent";
}

// Search engines read "Sitemap: /sitemap.xml" against the robots.txt
// address; the crawl does too, says the line is not an absolute address,
// and crawls what the sitemap lists. The page nothing links to is reached
// only through it.
TEST(CrawlRoad, ARelativeSitemapLineIsReadAgainstTheRobotsTxtAddress) {
  struct Case {
    std::string line;  // the Sitemap line's value
    std::string path;  // where it is served
  };
  const Case cases[] = {
      {"/sitemap.xml", "/sitemap.xml"},       // the usual location, written relative
      {"maps/pages.xml", "/maps/pages.xml"},  // relative to the robots.txt folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FixtureServer server;
    server.answer("/robots.txt",
                  text("User-agent: *\nAllow: /\nSitemap: " + c.line + "\n", "text/plain"));
    server.answer("/", Answer::html("<p>home, no links</p>"));
    server.answer("/only-listed", Answer::html("<p>listed in the sitemap only</p>"));
    const std::string sitemap = server.url(c.path);
    server.answer(c.path, text("<?xml version=\"1.0\"?><urlset "
                               "xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"><url><loc>" +
                                   server.url("/only-listed") + "</loc></url></urlset>",
                               "application/xml"));
    fs::path out = crawltest::scratch("relative-sitemap") / "run";
    Ran r = run_bridge({"-m", "zelto_crawl", server.url("/"), out.string(), "--rps", "200"});
    ASSERT_EQ(r.status, 0) << r.err;

    Db db(out / "crawl.sqlite");
    EXPECT_EQ(state_of(db, server.url("/only-listed")), "fetched 200");
    auto row = db.query_one("SELECT status, error, source FROM sitemaps WHERE url=?", {sitemap});
    ASSERT_TRUE(row) << "the sitemap is stored by its absolute address";
    EXPECT_EQ((*row)[0].as_int(), 200);
    EXPECT_EQ((*row)[1].as_text(), "");
    EXPECT_EQ((*row)[2].as_text(), "robots.txt");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sitemaps WHERE url NOT LIKE 'http%'").as_int(), 0);
    EXPECT_EQ(server.requests_to(c.path).size(), 1u);

    const std::string said = "@NOTE\tsitemap\tThe robots.txt at " + server.url("/robots.txt") +
                             " names the sitemap \"" + c.line +
                             "\", which is not an absolute address; it is read as " + sitemap + ".";
    auto notes = r.starting("@NOTE\tsitemap\t");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], said);
  }
}

// A stylesheet's images are always fetched: the image sample is asked about
// pages, never about the stylesheet. With one page per address group, /a
// (fetched before /b, which only /a links) fills the group "/*" that /s.css
// also falls in, and /b is left out; an image /b shows is skipped until the
// stylesheet names it too.
TEST(CrawlRoad, AStylesheetsImagesAreFetchedUnderTheImageSample) {
  fs::path out = crawltest::scratch("css-sample") / "run";
  fs::create_directories(out);
  const fs::path control = out / "control.jsonl";
  std::atomic<bool> asked{false};
  zelto::testkit::ServerOptions options;
  // The sample control is written while the start page is answered, after
  // the crawl opened its control file: the next batch obeys it.
  options.before = [&](const zelto::testkit::RecordedRequest& req) {
    if (req.path() != "/" || asked.exchange(true)) return;
    std::ofstream(control, std::ios::app) << "{\"do\":\"sample\",\"kind\":\"images\",\"per\":1}\n";
  };
  FixtureServer server(options);
  server.answer("/", Answer::html("<link rel=stylesheet href=/s.css><a href=/a>a</a>"));
  server.answer("/a", Answer::html("<a href=/b>b</a>"));
  server.answer("/b", Answer::html("<img src=/b-only.png><img src=/shared.png>"));
  server.answer("/s.css",
                text("body{background:url(bg.png)}h1{background:url(/shared.png)}", "text/css"));
  for (const char* png : {"/bg.png", "/b-only.png", "/shared.png"})
    server.answer(png, text("PNG", "image/png"));

  Ran r = run_bridge({"-m", "zelto_crawl", server.url("/"), out.string(), "--rps", "200"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(r.has("@CTL\tsample\timages:1\t")) << "the sample control was applied";

  Db db(out / "crawl.sqlite");
  EXPECT_EQ(state_of(db, server.url("/s.css")), "fetched 200");
  EXPECT_EQ(state_of(db, server.url("/bg.png")), "fetched 200") << "named only in the stylesheet";
  EXPECT_EQ(state_of(db, server.url("/shared.png")), "fetched 200")
      << "left out for /b, then named by the stylesheet";
  EXPECT_EQ(state_of(db, server.url("/b-only.png")), "skipped sample")
      << "the sample still leaves out the images of /b";
}

}  // namespace
