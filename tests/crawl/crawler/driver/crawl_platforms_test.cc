// Recognising the site's platform during a crawl of a loopback site that
// carries WordPress's traces: announced once, stored, and not announced
// again when a killed crawl resumes.
#include <gtest/gtest.h>
#include <signal.h>

#include "core/json.h"
#include "core/sqlite.h"
#include "crawl_runner.h"
#include "fixture_server.h"

namespace {

namespace fs = std::filesystem;
using crawltest::Ran;
using crawltest::run_bridge;
using zelto::Json;
using zelto::testkit::Answer;
using zelto::testkit::FixtureServer;

constexpr const char* kPage = R"(<!DOCTYPE html><html><head><title>Notes</title>
<link rel="stylesheet" href="/wp-content/themes/twentytwentyfour/style.css">
<meta name="generator" content="WordPress 6.4.2">
</head><body><a href="/p1/">one</a> <a href="/p2/">two</a> <a href="/p3/">three</a></body></html>)";

std::string platforms_setting(const fs::path& run) {
  zelto::sql::Db db(run / "crawl.sqlite");
  auto row = db.query_one("SELECT value FROM settings WHERE key='platforms'");
  return row ? (*row)[0].as_text() : "";
}

TEST(CrawlPlatforms, AnnouncedOnceStoredAndNotAnnouncedAgainOnResume) {
  crawltest::Gate gate(0, "/p");  // holds the inner pages until the kill
  FixtureServer server({.before = gate.hook()});
  server.answer("/robots.txt", Answer::with_status(200, "User-agent: *\nDisallow: /wp-admin/\n")
                                   .header("Content-Type", "text/plain"));
  server.answer("/", Answer::html(kPage));
  server.answer("/p1/", Answer::html(kPage));
  server.answer("/p2/", Answer::html(kPage));
  // A trace only the resumed part of the crawl sees.
  server.answer("/p3/", Answer::html(kPage).header("X-Drupal-Cache", "HIT"));
  fs::path run = crawltest::scratch("platforms") / "run";
  std::vector<std::string> words = {"-m",         "zelto_crawl", server.url("/"),
                                    run.string(), "--rps",       "200"};

  const std::string wordpress =
      "    platform: WordPress (read from /wp-content/ assets, WordPress generator tag, WordPress "
      "robots.txt rules)";
  Ran first = run_bridge(words, {}, [&](const std::string& line, pid_t pid) {
    if (line.starts_with("    platform: ")) {
      ::kill(pid, SIGKILL);
      gate.open();
    }
  });
  gate.open();
  ASSERT_EQ(first.status, 128 + SIGKILL) << first.err;
  EXPECT_EQ(first.starting("    platform: "), std::vector<std::string>{wordpress});
  Json stored = zelto::loads(platforms_setting(run));
  ASSERT_EQ(stored.size(), 1u) << stored;
  EXPECT_EQ(
      zelto::dumps(stored[0]),
      zelto::dumps(Json{{"key", "wordpress"},
                        {"name", "WordPress"},
                        {"markers", Json::array({"/wp-content/ assets", "WordPress generator tag",
                                                 "WordPress robots.txt rules"})}}));

  words.push_back("--resume");
  Ran again = run_bridge(words);
  ASSERT_EQ(again.status, 0) << again.err;
  // WordPress is known from the stored setting; only the new platform is
  // announced, and the rewritten setting keeps the old one first.
  EXPECT_EQ(again.starting("    platform: "),
            std::vector<std::string>{"    platform: Drupal (read from X-Drupal-Cache header)"});
  Json after = zelto::loads(platforms_setting(run));
  ASSERT_EQ(after.size(), 2u) << after;
  EXPECT_EQ(after[0]["key"], "wordpress");
  EXPECT_EQ(after[1]["key"], "drupal");
}

}  // namespace
