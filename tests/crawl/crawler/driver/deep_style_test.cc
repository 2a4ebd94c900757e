// A style sheet nested far deeper than any real one, inline or linked, over
// a real crawl on loopback: the crawl (and a resume of it) ends whole, the
// sheet is read to the depth the reader keeps, the files its shallow rules
// name are fetched, and the sheet's ledger and the crawl's notes say it was
// read only so far.

// GCC 12 at -O3 takes the SQL values built from initializer lists below for
// uninitialised storage inside std::variant; they are not.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <string>

#include "core/sqlite.h"
#include "crawl/crawler/html/css_refs.h"
#include "crawl_runner.h"
#include "fixture_server.h"

namespace {

namespace fs = std::filesystem;
using crawltest::Ran;
using crawltest::run_bridge;
using zelto::sql::Db;
using zelto::testkit::Answer;
using zelto::testkit::FixtureServer;

constexpr int kLevels = 100000;

Answer typed(std::string body, std::string type) {
  Answer a = Answer::with_status(200, std::move(body));
  a.content_type = std::move(type);
  return a;
}

// A url() at the bottom of kLevels nested blocks, and one in a rule of the
// top level after them.
std::string deep_sheet() {
  return std::string(kLevels, '{') + "a{background:url(/deep.png)}" + std::string(kLevels, '}') +
         "p{background:url(/shallow.png)}";
}

struct Shape {
  const char* what;
  bool inline_style;  // the sheet is the home page's <style>, else a linked file
  const char* sheet;  // the address the ledger names
  const char* words;  // how the sentence names it
};

const Shape kShapes[] = {
    {"an inline <style>", true, "/", "An inline <style> of "},
    {"a linked style sheet", false, "/deep.css", "The style sheet "},
};

TEST(DeepStyle, ASheetNestedAHundredThousandDeepIsReadToItsDepth) {
  for (const Shape& c : kShapes) {
    SCOPED_TRACE(c.what);
    FixtureServer server;
    server.answer("/robots.txt", typed("User-agent: *\nAllow: /\n", "text/plain"));
    const std::string head = c.inline_style ? "<style>" + deep_sheet() + "</style>"
                                            : "<link rel=stylesheet href=/deep.css>";
    server.answer("/", Answer::html("<html lang=en><head><title>Home</title>" + head +
                                    "</head><body><a href=/about>About</a></body></html>"));
    server.answer("/about", Answer::html("<html lang=en><head><title>About</title></head>"
                                         "<body><p>About us.</p></body></html>"));
    server.answer("/deep.css", typed(deep_sheet(), "text/css"));
    server.answer("/shallow.png", typed("png", "image/png"));
    const fs::path out = crawltest::scratch("deep-style") / "run";
    const std::vector<std::string> words = {"-m",         "zelto_crawl", server.url("/"),
                                            out.string(), "--rps",       "500"};

    Ran crawled = run_bridge(words);
    ASSERT_EQ(crawled.status, 0) << crawled.err;
    const std::string sentence = zelto::crawl::too_deep_sentence(c.words + server.url(c.sheet));
    EXPECT_EQ(crawled.starting("@NOTE\tcss\t"),
              std::vector<std::string>{"@NOTE\tcss\t" + sentence});
    // Every page fetched, the shallow rule's file asked for, the deep one not.
    EXPECT_EQ(server.requests_to("/about").size(), 1u);
    EXPECT_EQ(server.requests_to("/shallow.png").size(), 1u);
    EXPECT_TRUE(server.requests_to("/deep.png").empty());
    {
      Db db(out / "crawl.sqlite");
      EXPECT_EQ(db.scalar("SELECT count(*) FROM urls WHERE state<>'fetched'").as_int(), 0);
      EXPECT_EQ(
          db.scalar("SELECT coalesce(max(value),'') FROM settings WHERE key='stopped'").as_text(),
          "");
      EXPECT_EQ(db.scalar("SELECT coalesce(max(reason),'') FROM ledger_events WHERE url=? AND "
                          "state='note'",
                          {server.url(c.sheet)})
                    .as_text(),
                sentence);
    }

    std::vector<std::string> again = words;
    again.push_back("--resume");
    Ran resumed = run_bridge(again);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    fs::remove_all(out.parent_path());
  }
}

}  // namespace
