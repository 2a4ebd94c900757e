// Whole runs of the extra fetch step on crawl databases filled by hand,
// against fixture servers on 127.0.0.1: which requests go out, the rows and
// settings they leave, the commits and the summary line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/json.h"
#include "core/sqlite.h"
#include "crawl/after_crawl/after_crawl.h"
#include "crawl/crawler/common/constants.h"
#include "fixture_server.h"
#include "stored_crawl.h"

namespace zelto::fetch {
namespace {

using testing::StoredCrawl;
using testing::StoredPage;
using testkit::Answer;
using testkit::FixtureServer;

// A probes row as read back by these tests. The body is optional because the column can be NULL,
// which must stay distinct from an empty text.
struct Row {
  std::string url;
  long long status;
  std::string redirect, ctype;
  std::optional<std::string> body;
};

// Reads through a connection of its own, so it sees just what the step has committed. Ordering by
// rowid gives the rows in the order they were written, and the tests lean on that when they index
// got[0], got[1] and so on.
std::vector<Row> rows(const StoredCrawl& s, std::string_view purpose) {
  sql::Db db(s.run / "crawl.sqlite");
  std::vector<Row> out;
  for (const auto& r :
       db.query("SELECT url, status, redirect_to, content_type, body FROM probes WHERE purpose=? "
                "ORDER BY rowid",
                {std::string(purpose)})) {
    out.push_back(
        {r[0].as_text(), r[1].as_int(), r[2].as_text(), r[3].as_text(), r[4].maybe_text()});
  }
  return out;
}

// Settings come back as text, so counts are compared with strings such as "0" or "5".
std::string setting(const StoredCrawl& s, const std::string& key) {
  sql::Db db(s.run / "crawl.sqlite");
  return db.scalar("SELECT value FROM settings WHERE key=?", {key}).as_text();
}

// Names that the tests' pages use, resolved without asking the system.
std::vector<std::string> resolve(const std::string& host) {
  // Loopback, the same kind of address as the fixture site's start, so the address guard lets a
  // second server named localhost through. The link-local answer for metadata.test is of another
  // kind and is refused.
  if (host == "localhost") return {"127.0.0.1"};
  if (host == "metadata.test") return {"169.254.169.254"};
  throw Error("no such host: " + host);
}

// The step's own client reaches the www. form of 127.0.0.1 through its
// resolve table, so no name of a test leaves this computer.
RunOptions options(const StoredCrawl& s, const FixtureServer& site) {
  // The table entry has the form name:port:address and covers one port only, so it must be built
  // from this site's port. The variable belongs to the whole process and is overwritten here,
  // which is why a test calls this function for its own site before it runs the step.
  const std::string port = std::to_string(site.port());
  ::setenv("ZELTO_FETCH_RESOLVE", ("www.127.0.0.1:" + port + ":127.0.0.1").c_str(), 1);
  RunOptions o;
  o.run = s.run.string();
  // At 1000 a second the gap per host is one millisecond, so pacing hardly slows a run.
  o.rps = 1000;
  o.resolve = resolve;
  return o;
}

TEST(Step, HostVariantsAreAskedWithoutFollowingAndNamed) {
  FixtureServer site, other;
  other.answer("/robots.txt", Answer::redirect("/elsewhere.txt", 301));
  StoredCrawl s(site.url("/"));
  s.save();
  RunOptions o = options(s, site);
  // The trailing slash is deliberate: the host_variants setting must name the origin without it,
  // and the robots.txt address must not get a double slash.
  o.hosts = {other.origin() + "/"};
  std::string line = main(o);
  auto got = rows(s, HOST_VARIANT);
  // The https forms cannot answer a plain server; the www. form reaches the
  // site, which has no robots.txt; the named origin redirects.
  const std::string port = std::to_string(site.port());
  // This has to stop the test when it fails, since the lines below index four rows.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].url, "http://www.127.0.0.1:" + port + "/robots.txt");
  EXPECT_EQ(got[0].status, 404);
  // Status 0 means that no HTTP answer came, while the 404 above is an answer like any other.
  EXPECT_EQ(got[1].status, 0);
  EXPECT_EQ(got[2].status, 0);
  EXPECT_EQ(got[3].url, other.url("/robots.txt"));
  EXPECT_EQ(got[3].status, 301);
  EXPECT_EQ(got[3].redirect, other.url("/elsewhere.txt"));
  EXPECT_EQ(setting(s, "host_variants"),
            "http://www.127.0.0.1:" + port + ",https://127.0.0.1:" + port +
                ",https://www.127.0.0.1:" + port + "," + other.origin());
  // The redirect's target is recorded in the row but never requested.
  EXPECT_EQ(other.requests_to("/elsewhere.txt").size(), 0u);
  // The summary counts rows by purpose, whatever their status: the two failed https requests are
  // among the 4. A purpose without rows is left out here, although its setting is still written as
  // "0".
  EXPECT_EQ(line, "{\"host variant robots.txt\": 4}");
  EXPECT_EQ(setting(s, "mobile_alternates"), "0");
  EXPECT_EQ(setting(s, "image_license_sample"), "0");
}

TEST(Step, KeyFileFollowsRobotsTxtAndAcceptsOnlyAPlainKey) {
  FixtureServer site;
  site.answer("/abcd1234.txt", Answer::with_status(200, "abcd1234"));
  struct Case {
    const char* why;
    std::string robots, key;
    long long status;  // -2: no row
    std::size_t requests;
  };
  // The -1 is a status the step itself stores for an address that robots.txt disallows. The -2
  // exists only in this table and never reaches the database.
  const std::vector<Case> cases = {
      {"allowed: fetched", "User-agent: *\nAllow: /\n", "abcd1234", 200, 1},
      {"disallowed: a -1 row and no request", "User-agent: *\nDisallow: /abcd\n", "abcd1234", -1,
       0},
      {"a key that would escape the file name: no row, no request", "", "../../admin", -2, 0},
      {"too short: no row", "", "abc", -2, 0},
      {"a malformed key is never printed", "", "secret key with blanks", -2, 0},
  };
  for (const auto& c : cases) {
    // One server serves all the cases, so its record is emptied first; otherwise the request of
    // the first case would be counted in the second, which expects none.
    site.clear_requests();
    // The start has a path and a query on purpose: the key file is expected at the site root, as
    // /abcd1234.txt and not under /shop/.
    StoredCrawl s(site.url("/shop/?x=1"), c.robots);
    s.save();
    RunOptions o = options(s, site);
    o.key = c.key;
    ::testing::internal::CaptureStderr();
    main(o);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Checked for accepted keys as well as malformed ones. A case with an empty key would fail
    // here, because an empty string is found at position 0 of any text.
    EXPECT_EQ(said.find(c.key), std::string::npos) << c.why << ": " << said;
    auto got = rows(s, KEY_FILE);
    if (c.status == -2) {
      EXPECT_TRUE(got.empty()) << c.why;
      EXPECT_EQ(setting(s, "indexnow_key"), "") << c.why;
    } else {
      ASSERT_EQ(got.size(), 1u) << c.why;
      EXPECT_EQ(got[0].url, site.url("/abcd1234.txt")) << c.why;
      EXPECT_EQ(got[0].status, c.status) << c.why;
      if (c.status == -1) {
        EXPECT_EQ(got[0].body, "disallowed by robots.txt");
      }
      EXPECT_EQ(setting(s, "indexnow_key"), c.key) << c.why;
    }
    EXPECT_EQ(site.requests_to("/abcd1234.txt").size(), c.requests) << c.why;
  }
}

// Page /a carries eight links and five leave a row: /m/a is fetched, three inward addresses are
// refused and /private/p is disallowed. The hreflang link, the bare one with media=x and the link
// to the site's own host leave none.
TEST(Step, MobileAlternatesFromCrawledPagesThroughRobotsAndTheGuard) {
  FixtureServer site, mobile;
  const std::string m = "http://localhost:" + std::to_string(mobile.port());
  mobile.answer("/robots.txt", Answer::with_status(200, "User-agent: *\nDisallow: /private\n"));
  Answer page = Answer::html("<p>mobile</p>");
  page.content_type = "text/html; Charset=UTF-8";
  mobile.answer("/m/a", page);
  StoredCrawl s(site.url("/"));
  auto link = [](const std::string& href, const std::string& extra = "") {
    return "<link rel=\"alternate\" media=\"only screen and (max-width: 640px)\" " + extra +
           "href=\"" + href + "\">";
  };
  s.page({.url = site.url("/a"),
          .html = "<head>" + link(m + "/m/a") + link(m + "/m/lang", "hreflang=\"de\" ") +
                  "<link rel=alternate media=x href=" + m + "/m/bare>" + link(site.url("/m/same")) +
                  link("http://10.0.0.1/m") + link("http://metadata.test/m") +
                  link("http://[fd00::1]/m") + link(m + "/private/p") + "</head>"});
  // The same alternate on a second page adds neither a row nor a request; the stored row names /a,
  // the first page, as its desktop page.
  s.page({.url = site.url("/b"), .html = "<head>" + link(m + "/m/a") + "</head>"});
  s.save();
  main(options(s, site));
  auto got = rows(s, MOBILE_ALTERNATE);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].url, m + "/m/a");
  EXPECT_EQ(got[0].status, 200);
  EXPECT_EQ(got[0].ctype, "text/html");
  // The body is one line of JSON, a newline, then what was received. The JSON keeps the content
  // type as the server sent it, while the column above holds it in lower case without parameters.
  EXPECT_EQ(*got[0].body,
            "{\"desktop\": \"" + site.url("/a") + "\", \"href\": \"" + m +
                "/m/a\", \"content_type\": \"text/html; Charset=UTF-8\"}\n<p>mobile</p>");
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(got[i].status, 0) << got[i].url;
    EXPECT_NE(got[i].body->find("\nNotAsked: "), std::string::npos) << got[i].url;
  }
  EXPECT_EQ(got[4].url, m + "/private/p");
  EXPECT_EQ(got[4].status, -1);
  EXPECT_EQ(setting(s, "mobile_alternates"), "5");
  auto reqs = mobile.requests_to("/m/a");
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].header("User-Agent"), mobile_user_agent());
  EXPECT_EQ(mobile.requests_to("/private/p").size(), 0u);
  EXPECT_EQ(site.requests_to("/m/same").size(), 0u);
}

TEST(Step, ImageSampleWhenTheUserSaysTheSiteLicensesImages) {
  FixtureServer site;
  // The length is given for the four signature bytes, and the whole comes to 300004 bytes, more
  // than CAP, so that the cut can be seen in the stored row.
  Answer png = Answer::with_status(200, std::string("\x89PNG", 4) + std::string(300000, 'p'));
  png.content_type = "image/png";
  site.answer("/img/a.png", png);
  struct Case {
    const char* why;
    std::string decisions;
    std::string page_html;
    std::string want;  // image_license_sample
  };
  // A true or false in decisions.json outranks the pages: the first case has full licence markup
  // and still gets no sample. Any other value leaves the question to the markup. An empty
  // decisions text means that no file is written.
  const std::vector<Case> cases = {
      {"decided false: no sample", R"({"licenses_images": false})",
       R"({"@type": "ImageObject", "license": "x"})", "0"},
      {"decided true: sampled without looking at pages", R"({"licenses_images": true})", "", "2"},
      {"a string is undecided; pages with licence markup decide", R"({"licenses_images": "yes"})",
       R"(<div itemtype="ImageObject"><a itemprop="license" href=x></a></div>)", "2"},
      {"undecided and license without quotes: no sample", "", "ImageObject license", "0"},
  };
  for (const auto& c : cases) {
    StoredCrawl s(site.url("/"), "User-agent: *\nDisallow: /img/b\n");
    s.page({.url = site.url("/a/one"), .html = c.page_html});
    s.save();
    {
      sql::Db db(s.run / "crawl.sqlite");
      // Four resources give a sample of two: a.png stands for the group of /a/one and /a/two, so
      // c.png is passed over, and style.css is no image. The address b.JPG?w=2 counts as an image
      // despite its capitals and query, but robots.txt disallows it, so it becomes a -1 row.
      for (const auto& [page, url] : std::vector<std::pair<std::string, std::string>>{
               {site.url("/a/one"), site.url("/img/a.png")},
               {site.url("/a/two"), site.url("/img/c.png")},  // same group as /a/one
               {site.url("/b"), site.url("/img/b.JPG?w=2")},
               {site.url("/b"), site.url("/style.css")}}) {
        db.execute("INSERT INTO resources VALUES(?,?)", {page, url});
      }
      // Without the commit the step, which opens the database for itself, would not see these
      // resources.
      db.commit();
    }
    if (!c.decisions.empty()) std::ofstream(s.run / "decisions.json") << c.decisions;
    main(options(s, site));
    EXPECT_EQ(setting(s, "image_license_sample"), c.want) << c.why;
    auto got = rows(s, IMAGE_LICENSE);
    // The setting and the number of rows must agree, so one expected value serves both; a
    // disallowed image counts in each.
    ASSERT_EQ(got.size(), std::stoul(c.want)) << c.why;
    if (got.size() == 2) {
      EXPECT_EQ(got[0].url, site.url("/img/a.png"));
      EXPECT_EQ(got[0].status, 200);
      EXPECT_EQ(got[0].ctype, "image/png");
      EXPECT_EQ(got[0].body->size(), CAP);
      EXPECT_EQ(got[1].url, site.url("/img/b.JPG?w=2"));
      EXPECT_EQ(got[1].status, -1);
    }
  }
}

TEST(Step, ResourceHostsRobotsTxtAndPagesWithBlockedResources) {
  FixtureServer site, cdn;
  const std::string c = "http://localhost:" + std::to_string(cdn.port());
  cdn.answer("/robots.txt", Answer::with_status(200, "User-agent: Googlebot\nDisallow: /js/\n"));
  StoredCrawl s(site.url("/"));
  // A rendered text is given so that the UPDATE statements below have a row to change; on a page
  // without one they would silently do nothing.
  s.page({.url = site.url("/p"), .html = "<p>x</p>", .rendered = "<p>x</p>"});
  s.page({.url = site.url("/q"), .html = "<p>y</p>", .rendered = "<p>y</p>"});
  s.save();
  {
    sql::Db db(s.run / "crawl.sqlite");
    // Each entry is a pair of address and kind. The first is disallowed for Googlebot, the second
    // is on the same host but allowed, and the third is on a host that the guard refuses.
    Json p = Json::array({Json::array({c + "/js/app.js", "script"}),
                          Json::array({c + "/css/a.css", "stylesheet"}),
                          Json::array({"http://metadata.test/x.js", "script"})});
    db.execute("UPDATE rendered SET ext_resources=? WHERE url=?", {dumps(p), site.url("/p")});
    db.execute("UPDATE rendered SET ext_resources='[]' WHERE url=?", {site.url("/q")});
    db.commit();
  }
  main(options(s, site));
  auto hosts = rows(s, RESOURCE_HOST);
  // Three resources on two hosts: robots.txt is asked for once per host, not once per resource.
  ASSERT_EQ(hosts.size(), 2u);
  EXPECT_EQ(hosts[0].url, c + "/robots.txt");
  EXPECT_EQ(hosts[0].status, 200);
  EXPECT_EQ(hosts[0].ctype, "text/plain");
  EXPECT_EQ(hosts[1].url, "http://metadata.test/robots.txt");
  EXPECT_EQ(hosts[1].status, 0);
  auto pages = rows(s, RENDERED_AGAIN);
  // Page /q has an empty resource list, so it gets no row.
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].url, site.url("/p"));
  EXPECT_EQ(pages[0].status, 1);
  Json body = loads(*pages[0].body);
  EXPECT_EQ(body["blocked"], Json::array({c + "/js/app.js"}));
  // The script on metadata.test is listed neither here nor under blocked, although that host's
  // robots.txt row has status 0.
  EXPECT_EQ(body["unreachable"], Json::array());
  // Rendered again (the page is the site's 404 page, which renders too).
  std::vector<std::string> keys;
  for (const auto& [k, v] : body.items()) keys.push_back(k);
  // Comparing vectors also fixes the order of the keys. An "error" key in place of the two counts
  // would mean that the pages could not be rendered.
  EXPECT_EQ(keys, (std::vector<std::string>{"blocked", "unreachable", "allowed", "refused"}))
      << body.dump();
}

// A page whose script from another host adds words to its main text and
// links to a nav: rendered in Chromium with the script and without it.
struct BlockedScriptSite {
  // The order matters: members are built as declared, and stored asks site for its address, so
  // site must come first.
  FixtureServer site, cdn;
  StoredCrawl stored{site.url("/")};
  std::string script;
  BlockedScriptSite() {
    script = "http://localhost:" + std::to_string(cdn.port()) + "/js/more.js";
    cdn.answer("/robots.txt", Answer::with_status(200, "User-agent: Googlebot\nDisallow: /js/\n"));
    std::string words;
    for (int i = 0; i < 30; ++i) words += " leaf";
    cdn.answer(
        "/js/more.js",
        Answer::with_status(200, "var p = document.createElement('p'); p.textContent = '" + words +
                                     "';\n"
                                     "document.querySelector('main').appendChild(p);\n"
                                     "var n = document.createElement('nav');\n"
                                     "n.innerHTML = '<a href=/a>A</a><a href=/b>B</a><a>C</a>';\n"
                                     "document.body.appendChild(n);\n")
            .header("Content-Type", "application/javascript"));
    const std::string html =
        "<!doctype html><html><body><header><a href=\"/\">Home</a></header><main><p>Green tea "
        "from the first flush.</p></main><script src=\"" +
        script + "\"></script></body></html>";
    site.answer("/p", Answer::html(html));
    // The stored rendering is the plain page without the script's words, so a count of 36 words
    // can come only from a new render.
    stored.page({.url = site.url("/p"), .html = html, .rendered = html});
    stored.save();
    sql::Db db(stored.run / "crawl.sqlite");
    db.execute("UPDATE rendered SET ext_resources=? WHERE url=?",
               {dumps(Json::array({Json::array({script, "script"})})), site.url("/p")});
    db.commit();
  }
  Json row() {
    auto got = rows(stored, RENDERED_AGAIN);
    // ASSERT_EQ cannot be used in a function that returns a value, so the check records the
    // failure and the next line avoids reading a row that is not there.
    EXPECT_EQ(got.size(), 1u);
    return got.empty() ? Json() : loads(*got[0].body);
  }
};

TEST(Step, PagesRenderedAgainWithoutTheirBlockedResources) {
  BlockedScriptSite w;
  main(options(w.stored, w.site));
  Json body = w.row();
  EXPECT_EQ(body["blocked"], Json::array({w.script}));
  EXPECT_FALSE(body.contains("error")) << body.dump();
  // Six words of its own and thirty from the script; the header's link, and
  // the two links with an href the script adds in a nav.
  EXPECT_EQ(body["allowed"], Json::array({36, 3})) << body.dump();
  EXPECT_EQ(body["refused"], Json::array({6, 1})) << body.dump();
  // The refused render never asked for the script; the allowed one did.
  EXPECT_EQ(w.cdn.requests_to("/js/more.js").size(), 1u);
}

TEST(Step, WithoutBrowserAutomationTheRowsSayWhy) {
  BlockedScriptSite w;
  // Copied into a string because the pointer from getenv may not survive the setenv below.
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", "/nonexistent-folder", 1);
  try {
    main(options(w.stored, w.site));
  } catch (...) {
    ::setenv("PATH", saved.c_str(), 1);
    // PATH belongs to the whole process, so it is put back on this way out too; otherwise later
    // tests in the same run would find no browser. The exception goes on so that the test still
    // fails.
    throw;
  }
  ::setenv("PATH", saved.c_str(), 1);
  Json body = w.row();
  std::vector<std::string> keys;
  for (const auto& [k, v] : body.items()) keys.push_back(k);
  // The row is still written with its blocked list; the error takes the place of the allowed and
  // refused counts.
  EXPECT_EQ(keys, (std::vector<std::string>{"blocked", "unreachable", "error"}));
  EXPECT_EQ(body["error"], "browser automation is unavailable");
}

TEST(Step, ASecondRunReplacesOnlyItsOwnRows) {
  FixtureServer site;
  StoredCrawl s(site.url("/"));
  s.save();
  {
    sql::Db db(s.run / "crawl.sqlite");
    // A row of a purpose that this step does not write; it must outlive both runs.
    db.execute("INSERT INTO probes VALUES('x', 200, '', 'llms.txt', '', NULL)");
    db.commit();
  }
  RunOptions o = options(s, site);
  o.key = "abcd1234";
  EXPECT_EQ(main(o), "{\"host variant robots.txt\": 3, \"indexnow key file\": 1}");
  o.key = "";
  // Without a key the second run deletes the earlier key file row and writes no new one, so the
  // summary drops that entry.
  EXPECT_EQ(main(o), "{\"host variant robots.txt\": 3}");
  EXPECT_EQ(rows(s, "llms.txt").size(), 1u);
  // The key of the earlier run stays named while its row is gone.
  EXPECT_EQ(setting(s, "indexnow_key"), "abcd1234");
}

TEST(Step, ACrawlWithoutAStartFailsBeforeDeletingAnything) {
  FixtureServer site;
  StoredCrawl s(site.url("/"));
  s.save();
  {
    sql::Db db(s.run / "crawl.sqlite");
    // This row has one of the step's own purposes, so a normal run would replace it. That it is
    // still there after the failure shows that the start is looked up before the delete.
    db.execute("INSERT INTO probes VALUES('x', 200, '', 'host variant robots.txt', '', NULL)");
    db.execute("DELETE FROM settings WHERE key='start'");
    db.commit();
  }
  EXPECT_THROW(main(options(s, site)), Error);
  EXPECT_EQ(rows(s, HOST_VARIANT).size(), 1u);
  EXPECT_TRUE(site.requests().empty());
}

// The program name goes in before any pointer is taken, because inserting moves the strings and
// would leave earlier pointers dangling. The closing null is not counted in the argument count, as
// for a real main.
int run_command(std::vector<std::string> words) {
  words.insert(words.begin(), "zelto_fetch");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return zelto_main(static_cast<int>(words.size()), argv.data());
}

TEST(CommandLine, RatesThatPaceNothingAreUsageErrors) {
  FixtureServer site;
  StoredCrawl s(site.url("/"));
  s.save();
  options(s, site);  // the resolve table for the run that goes ahead
  for (const char* rps : {"0", "-1", "abc"}) {
    EXPECT_EQ(run_command({s.run.string(), std::string("--rps=") + rps}), 2) << rps;
  }
  EXPECT_EQ(run_command({}), 2);
  // Must stay ahead of the last command, which does send requests; up to here the usage errors
  // have to end before anything is asked.
  EXPECT_TRUE(site.requests().empty());
  // The blank pieces of --hosts drop out, so a list of nothing but commas and spaces is accepted
  // and adds no origin.
  EXPECT_EQ(run_command({s.run.string(), "--rps=1000", "--hosts= , ,"}), 0);
}

}  // namespace
}  // namespace zelto::fetch
