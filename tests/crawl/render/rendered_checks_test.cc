// The checks of a rendered crawl read what the browser drew: an <h2> a
// script fills is a heading with a name for the on-page basics as for the
// accessibility checks, and one left empty stays empty in both.
#include <gtest/gtest.h>

#include <set>

#include "core/json.h"
#include "core/sqlite.h"
#include "fixture_server.h"
#include "render_site.h"

namespace {

using namespace rendertest;
using zelto::testkit::Answer;
using zelto::testkit::FixtureServer;

// The title is also the only h1, and body goes in as raw HTML, so the h2 elements a test passes
// are the only other headings.
std::string article(const std::string& title, const std::string& body) {
  return "<!doctype html><html lang=\"en\"><head><title>" + title +
         "</title><link rel=icon href=\"data:,\"></head><body><main><h1>" + title + "</h1>" + body +
         "</main></body></html>";
}

TEST(RenderedChecks, AScriptFilledHeadingIsReadAsTheBrowserDrewIt) {
  FixtureServer server;
  // The home page links to both test pages, which is how a crawl that is given just the start
  // address reaches them.
  server.answer("/", Answer::html(article("Home",
                                          "<a href=\"/filled\">filled</a> <a "
                                          "href=\"/empty\">empty</a>")));
  // The h2 is empty in the HTML the server sends and gets its text only when the script runs. A
  // check that read the sent HTML would flag this page too.
  server.answer("/filled", Answer::html(article("Filled",
                                                "<h2 id=\"h\"></h2><p>Text.</p><script>"
                                                "document.getElementById('h').textContent = "
                                                "'Shipping times';</script>")));
  server.answer("/empty", Answer::html(article("Empty", "<h2></h2><p>Text.</p>")));
  server.answer("/robots.txt", Answer::with_status(404));
  const fs::path dir = chrometest::scratch("rendered-checks");
  fs::create_directories(dir / "runs");
  fs::create_directories(dir / "data");
  chrometest::JobOptions o;
  o.args = {"crawl", server.url("/"), "--rps", "100", "--max", "10", "--render", "all"};
  o.env = {{"ZELTO_RUNS", (dir / "runs").string()},
           {"ZELTO_DATA", (dir / "data").string()},
           {"ZELTO_SECRETS_FILE", "1"}};
  auto r = chrometest::run_job(o);
  ASSERT_EQ(r.status, 0) << r.err;
  // The first output line has five characters before the name of the run folder, and at(0) throws
  // if the job printed nothing.
  zelto::sql::Db db(dir / "runs" / r.lines.at(0).substr(5) / "crawl.sqlite");
  // The home page and its two links must all be rendered, or the findings below would say nothing
  // about the drawn pages.
  ASSERT_EQ(db.scalar("SELECT count(*) FROM rendered WHERE state='rendered'").as_int(), 3);
  auto flagged = [&](const std::string& check) {
    // A set folds several findings on one address into one, so the comparison is about which pages
    // are flagged.
    std::set<std::string> urls;
    for (const auto& row : db.query("SELECT url FROM findings WHERE check_id = ?", {check}))
      urls.insert(row[0].as_text());
    return urls;
  };
  const std::set<std::string> empty_only = {server.url("/empty")};
  // Equality works both ways: /empty has to be flagged, and neither the home page nor /filled may
  // be.
  EXPECT_EQ(flagged("ON-007"), empty_only);
  EXPECT_EQ(flagged("PE-046"), empty_only);
}

}  // namespace
