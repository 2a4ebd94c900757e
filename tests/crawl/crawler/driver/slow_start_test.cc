// A site whose start page answers only after 25 s, while robots.txt, the
// llms.txt, the .well-known files and the sitemap answer at once, crawled
// with a 3-second timeout: the site is up but slow, so the crawl stops by
// the site's slowness with its advice (lower the speed, raise
// ZELTO_FETCH_TIMEOUT), never "Nothing answered at …", and no request for
// "/" before the crawl waits longer than the timeout.

#include <gtest/gtest.h>

#include <chrono>

#include "core/sqlite.h"
#include "crawl_runner.h"
#include "fixture_server.h"

namespace {

namespace fs = std::filesystem;
using crawltest::Ran;
using crawltest::run_bridge;
using zelto::testkit::Answer;

TEST(SlowStart, AStartPageSlowerThanTheTimeoutStopsTheCrawlBySlowness) {
  zelto::testkit::FixtureServer site;
  site.answer("/robots.txt",
              Answer::html("User-agent: *\nAllow: /\nSitemap: " + site.url("/sitemap.xml") + "\n")
                  .header("Content-Type", "text/plain"));
  site.answer("/llms.txt", Answer::html("# Site\n").header("Content-Type", "text/plain"));
  site.answer("/.well-known/security.txt",
              Answer::html("Contact: mailto:a@b.test\n").header("Content-Type", "text/plain"));
  site.answer("/.well-known/ai-plugin.json",
              Answer::html("{}").header("Content-Type", "application/json"));
  site.answer("/sitemap.xml",
              Answer::html("<?xml version=\"1.0\"?><urlset "
                           "xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"><url><loc>" +
                           site.url("/") + "</loc></url></urlset>")
                  .header("Content-Type", "application/xml"));
  Answer slow = Answer::html("<title>Home</title><p>late</p>");
  slow.delay = 25;
  site.answer("/", slow);

  const fs::path out = crawltest::scratch("slow-start") / "run";
  Ran r = run_bridge({"-m", "zelto_crawl", site.url("/"), out.string(), "--rps", "100"},
                     {{"ZELTO_FETCH_TIMEOUT", "3"}, {"ZELTO_BACKOFF_PERCENT", "1"}});
  EXPECT_EQ(r.err.find("Nothing answered at"), std::string::npos) << r.err;
  zelto::sql::Db db(out / "crawl.sqlite");
  const std::string stopped =
      db.scalar("SELECT coalesce(max(value),'') FROM settings WHERE key='stopped'").as_text();
  EXPECT_TRUE(stopped.starts_with("by the site's slowness")) << stopped << "\n" << r.err;
  EXPECT_NE(stopped.find("lower the crawl's speed, or raise the timeout (ZELTO_FETCH_TIMEOUT, now "
                         "3 seconds)"),
            std::string::npos)
      << stopped;
  // Every request for "/" gave up within the timeout and a margin for a
  // loaded machine, the checks before the crawl among them: each next one
  // came well before the 25 s answer.
  const auto asked = site.requests_to("/");
  ASSERT_GE(asked.size(), 2u);
  for (std::size_t i = 1; i < asked.size(); ++i)
    EXPECT_LT(asked[i].time - asked[i - 1].time, 15)
        << "request " << i << " of / (Accept: " << asked[i - 1].header("Accept")
        << ", User-Agent: " << asked[i - 1].header("User-Agent") << ") waited on";
}

}  // namespace
