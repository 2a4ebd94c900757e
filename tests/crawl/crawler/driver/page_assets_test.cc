// What a browser asks for with a page, asked over a real crawl of a site
// on loopback and judged by the checks: the icons the page names (and
// /favicon.ico when it names none), and the stylesheets' references read as
// the browser reads CSS (nothing inside a comment, no @import after a rule).

// GCC 12 at -O3 takes the SQL values built from initializer lists below for
// uninitialised storage inside std::variant; they are not.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

Answer typed(int status, std::string body, std::string type) {
  Answer a = Answer::with_status(status, std::move(body));
  a.content_type = std::move(type);
  return a;
}

struct Site {
  int icon_status;    // what /img/icon.png answers
  int inline_status;  // what /img/inline-bg.png, named by the inline style's url(), answers
  std::string ht041;  // the home page's HT-041 evidence, "" for clean
};

// The home page names its icon and holds an inline style sheet; the page
// it links names no icon. Only the addresses a browser fetches are served.
void serve(FixtureServer& server, const Site& s) {
  server.answer("/robots.txt", typed(200, "User-agent: *\nAllow: /\n", "text/plain"));
  server.answer("/", Answer::html("<html lang=en><head><title>Home</title>"
                                  "<link rel=icon href=/img/icon.png>"
                                  "<link rel=stylesheet href=/site.css>"
                                  "<style>/* @import url(/old-inline.css); */ p{color:red}"
                                  " @import url(/late-inline.css);"
                                  " h1{background:url(/img/inline-bg.png)}"
                                  " /* h2{background:url(/img/commented-inline.png)} */</style>"
                                  "</head>"
                                  "<body><a href=/about>About</a></body></html>"));
  server.answer("/about", Answer::html("<html lang=en><head><title>About</title></head>"
                                       "<body><p>About us.</p></body></html>"));
  server.answer("/site.css", typed(200,
                                   "/* @import url(/old.css); */\n@import url(/base.css);\n"
                                   "body{background:url(/bg.png) /* , url(/commented.png) */}\n"
                                   "@import url(/late.css);\n",
                                   "text/css"));
  server.answer("/base.css", typed(200, "p{margin:0}", "text/css"));
  server.answer("/bg.png", typed(200, "png", "image/png"));
  server.answer("/img/icon.png", typed(s.icon_status, "icon", "image/png"));
  server.answer("/img/inline-bg.png", typed(s.inline_status, "bg", "image/png"));
}

std::vector<std::string> findings(Db& db, const std::string& check) {
  std::vector<std::string> out;
  for (const auto& r :
       db.query("SELECT url, evidence FROM findings WHERE check_id=? ORDER BY url", {check})) {
    out.push_back(r[0].as_text() + " " + r[1].as_text());
  }
  return out;
}

TEST(PageAssets, IconsAskedAndStyleSheetsReadAsTheBrowserReadsThem) {
  const std::vector<Site> sites = {
      {404, 404, "favicon {o}/img/icon.png returns 404"},
      {200, 200, ""},
  };
  for (const Site& s : sites) {
    SCOPED_TRACE(s.icon_status);
    FixtureServer server;
    serve(server, s);
    const std::string o = server.origin();
    const fs::path out = crawltest::scratch("page-assets") / "run";
    Ran crawled = run_bridge({"-m", "zelto_crawl", server.url("/"), out.string(), "--rps", "500"});
    ASSERT_EQ(crawled.status, 0) << crawled.err;

    // Asked: the named icon, /favicon.ico once (for the page that names
    // none), the honoured import and the background. Never asked: what
    // comments hold and the imports after a rule.
    for (const char* path :
         {"/img/icon.png", "/favicon.ico", "/base.css", "/bg.png", "/img/inline-bg.png"}) {
      EXPECT_EQ(server.requests_to(path).size(), 1u) << path;
    }
    for (const char* path : {"/old.css", "/late.css", "/commented.png", "/old-inline.css",
                             "/late-inline.css", "/img/commented-inline.png"}) {
      EXPECT_TRUE(server.requests_to(path).empty()) << path;
    }

    Ran judged = run_bridge({"-m", "zelto_checks", out.string()});
    ASSERT_EQ(judged.status, 0) << judged.err;
    Db db(out / "crawl.sqlite");
    auto row = db.query_one("SELECT pages_judged FROM checks_run WHERE check_id='HT-041'");
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)[0].as_int(), 1);
    std::string want = s.ht041;
    if (auto at = want.find("{o}"); at != std::string::npos) want.replace(at, 3, o);
    EXPECT_EQ(findings(db, "HT-041"), want.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{o + "/ " + want});
    // The broken icon and the inline style's broken background are the
    // broken internal URLs, judged as a linked sheet's would be;
    // /favicon.ico, which no page names, is not one.
    std::vector<std::string> broken;
    for (const auto& f : findings(db, "IN-001B")) {
      broken.push_back(f.substr(0, f.find(' ')));
      if (f.starts_with(o + "/img/inline-bg.png ")) {
        EXPECT_NE(f.find("loaded as a url() of an inline style by 1 page, first " + o + "/"),
                  std::string::npos)
            << f;
      }
    }
    const std::vector<std::string> both = {o + "/img/icon.png", o + "/img/inline-bg.png"};
    EXPECT_EQ(broken, s.icon_status == 404 ? both : std::vector<std::string>{});
    fs::remove_all(out.parent_path());
  }
}

}  // namespace
