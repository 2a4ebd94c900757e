// What the New Crawl sheet reads of a site before its crawl ("siteinfo"),
// and the site access saved there reaching the crawl's requests to that
// site only.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Reply = testkit::Answer;

json answer_json(const Answer& a) {
  EXPECT_EQ(a.status, 0) << a.err;
  return json::parse(a.out, nullptr, false);
}

std::string urlset(const std::vector<std::string>& urls) {
  std::string out =
      "<?xml version='1.0'?><urlset xmlns='http://www.sitemaps.org/schemas/sitemap/0.9'>";
  for (const auto& u : urls) out += "<url><loc>" + u + "</loc></url>";
  return out + "</urlset>";
}

Reply xml(const std::string& body) {
  Reply r = Reply::with_status(200, body);
  r.content_type = "application/xml";
  return r;
}

class SiteInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.env()["ZELTO_SECRETS_FILE"] = "1";
    std::string o = site.origin();
    std::string live = "http://127.0.0.2:" + std::to_string(other.port());
    site.answer(
        "/", Reply::html("<html lang=en><head><title>Shop</title>"
                         "<link rel=alternate hreflang=en href='" +
                         o +
                         "/'>"
                         "<link rel=alternate hreflang=de href='" +
                         o +
                         "/de/'>"
                         "<link rel=alternate hreflang=x-default href='" +
                         o +
                         "/'></head>"
                         "<body><h1>Welcome to the shop</h1><p>Plain words that the server sends "
                         "in the page itself, no scripts needed at all.</p>"
                         "<a href='/about'>About</a>"
                         "<a href='" +
                         live + "/a'>a</a><a href='" + live +
                         "/b'>b</a>"
                         "<a href='" +
                         live + "/c'>c</a></body></html>"));
    site.answer("/robots.txt",
                Reply::html("User-agent: *\nDisallow:\nSitemap: " + o + "/index.xml\n")
                    .header("Content-Type", "text/plain"));
    site.answer("/index.xml",
                xml("<?xml version='1.0'?><sitemapindex "
                    "xmlns='http://www.sitemaps.org/schemas/sitemap/0.9'><sitemap><loc>" +
                    o + "/one.xml</loc></sitemap><sitemap><loc>" + o +
                    "/two.xml</loc></sitemap></sitemapindex>"));
    site.answer("/one.xml", xml(urlset({o + "/", o + "/about", o + "/p/1"})));
    // The index names the second file's old address, which redirects.
    site.answer("/two.xml", Reply::redirect("/two-new.xml"));
    site.answer("/two-new.xml", xml(urlset({o + "/p/1", o + "/p/2"})));
    site.answer("/about", Reply::html("<p>about</p>"));
    site.answer("/p/1", Reply::html("<p>1</p>"));
    site.answer("/p/2", Reply::html("<p>2</p>"));
    other.answer("/a", Reply::html("<p>live a</p>"));
    other.answer("/robots.txt", Reply::html("User-agent: *\nSitemap: " + live +
                                            "/live.xml\nSitemap: /relative.xml\n")
                                    .header("Content-Type", "text/plain"));
  }
  testkit::FixtureServer site;
  testkit::FixtureServer other{[] {
    testkit::ServerOptions o;
    o.host = "127.0.0.2";
    return o;
  }()};
  Engine engine;
};

TEST_F(SiteInfo, ReadsTheHomePageRobotsAndSitemapsOnce) {
  json info = answer_json(engine.run({"siteinfo", site.url("/")}));
  EXPECT_EQ(info["pick"], site.url("/"));
  EXPECT_EQ(info["home"]["status"], 200);
  EXPECT_EQ(info["javascript"], "no");
  EXPECT_GT(info["words"].get<int>(), 10);
  EXPECT_EQ(info["languages"], json::array({"de", "en"}));
  EXPECT_EQ(info["robots"]["status"], 200);
  EXPECT_EQ(info["sitemaps_declared"], 1);
  // Four distinct pages over two sitemaps of an index (one listed twice).
  EXPECT_EQ(info["sitemap_urls"], 4) << info.dump();
  EXPECT_EQ(info["sitemap_capped"], false);
  EXPECT_EQ(info["sitemaps"].size(), 2u);
  EXPECT_EQ(info["links_elsewhere"]["host"], "127.0.0.2:" + std::to_string(other.port()));
  EXPECT_EQ(info["links_elsewhere"]["links"], 3);
  EXPECT_EQ(info["links_elsewhere"]["own"], 1);
  // The live site's own sitemaps, from its robots.txt: full addresses only.
  EXPECT_EQ(info["links_elsewhere"]["sitemaps"],
            json::array({"http://127.0.0.2:" + std::to_string(other.port()) + "/live.xml"}));
  // Each sitemap file read, where it was found and what it held.
  const struct {
    std::string path, final, from;
    bool index;
    int urls;
  } files[] = {
      {"/index.xml", "/index.xml", "robots.txt", true, 2},
      {"/one.xml", "/one.xml", site.url("/index.xml"), false, 3},
      {"/two.xml", "/two-new.xml", site.url("/index.xml"), false, 2},
  };
  ASSERT_TRUE(info["sitemap_files"].is_array()) << info.dump();
  for (const auto& f : files) {
    auto it = std::find_if(info["sitemap_files"].begin(), info["sitemap_files"].end(),
                           [&](const json& j) { return j["url"] == site.url(f.path); });
    ASSERT_NE(it, info["sitemap_files"].end()) << f.path << " " << info.dump();
    EXPECT_EQ((*it)["from"], f.from) << f.path;
    EXPECT_EQ((*it)["final"], site.url(f.final)) << f.path;
    EXPECT_EQ((*it)["index"], f.index) << f.path;
    EXPECT_EQ((*it)["urls"], f.urls) << f.path;
    EXPECT_EQ((*it)["status"], 200) << f.path;
  }
  EXPECT_TRUE(info["variants"].is_array());
  EXPECT_EQ(info["platform"], "") << "a plain site runs on no platform the engine knows";
  EXPECT_EQ(info["platforms"], json::array());
  EXPECT_FALSE(info.contains("not_yet")) << info.dump();
  // Each file is asked for once; no page of the site is crawled.
  EXPECT_EQ(site.requests_to("/one.xml").size(), 1u);
  EXPECT_EQ(site.requests_to("/about").size(), 0u);
}

// The platform is read from the home page, its headers and robots.txt, as
// the crawl reads it, so the sheet can offer the platform's profile.
TEST_F(SiteInfo, NamesThePlatformTheSiteRunsOn) {
  const struct {
    std::string head, robots, platform, first_key;
  } cases[] = {
      {"<link rel='https://api.w.org/' href='/wp-json/'>"
       "<link rel=stylesheet href='/wp-content/themes/shop/style.css'>",
       "User-agent: *\nDisallow: /wp-admin/\n", "WordPress", "wordpress"},
      {"<script src='https://cdn.shopify.com/s/files/1/theme.js'></script>", "User-agent: *\n",
       "Shopify", "shopify"},
  };
  for (const auto& c : cases) {
    site.answer("/", Reply::html("<html><head><title>Shop</title>" + c.head +
                                 "</head><body><h1>Welcome</h1></body></html>"));
    site.answer("/robots.txt", Reply::html(c.robots).header("Content-Type", "text/plain"));
    json info = answer_json(engine.run({"siteinfo", site.url("/")}));
    EXPECT_EQ(info["platform"], c.platform) << info.dump();
    ASSERT_FALSE(info["platforms"].empty()) << info.dump();
    EXPECT_EQ(info["platforms"][0]["key"], c.first_key);
    EXPECT_FALSE(info["platforms"][0]["markers"].empty());
  }
}

TEST_F(SiteInfo, AScriptShellNeedsJavaScriptAndASiteThatDoesNotAnswerFails) {
  site.answer("/", Reply::html("<html><body><div id=root></div>"
                               "<script src='/app.js'></script></body></html>"));
  json info = answer_json(engine.run({"siteinfo", site.url("/")}));
  EXPECT_EQ(info["javascript"], "needed");

  Answer none = engine.run({"siteinfo", "http://127.0.0.1:9/"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("Reading http://127.0.0.1:9/ failed"), std::string::npos) << none.err;
}

// A site that answers 403 to every request is read at the address given
// first, and its failure names that answer, not the https form's TLS
// error, in one sentence.
TEST_F(SiteInfo, ASiteThatRefusesEveryRequestIsNamedByItsAnswer) {
  testkit::FixtureServer refusing;
  refusing.answer("/", Reply::with_status(403, "Forbidden"));
  const std::string start = refusing.url("/");
  Answer refused = engine.run({"siteinfo", start});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Reading " + start + " failed: " + start +
                             " answered with status code 403."),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.err.find("SSL"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find(".."), std::string::npos) << refused.err;
  json forms = answer_json(engine.run({"variants", start}));
  EXPECT_EQ(forms["variants"][0]["url"], start) << "the scheme given is asked first: " << forms;
}

TEST_F(SiteInfo, SavedAccessGoesWithTheCrawlToTheSiteAndNowhereElse) {
  std::string key = "127.0.0.1:" + std::to_string(site.port());
  answer_json(
      engine.run({"siteaccess", "put", key}, json{{"headers", "X-Stage-Key: header-secret-1"},
                                                  {"cookies", "sid=cookie-secret-2"},
                                                  {"user", "ann"},
                                                  {"password", "password-secret-3"}}
                                                 .dump()));
  Answer crawl = engine.run({"crawl", site.url("/"), "--rps=50", "--external"});
  ASSERT_EQ(crawl.status, 0) << crawl.err;
  auto home = site.requests_to("/");
  ASSERT_FALSE(home.empty());
  for (const auto& r : site.requests()) {
    EXPECT_EQ(r.header("X-Stage-Key"), "header-secret-1") << r.target;
    EXPECT_EQ(r.header("Cookie"), "sid=cookie-secret-2") << r.target;
    EXPECT_EQ(r.header("Authorization").rfind("Basic ", 0), 0u) << r.target;
  }
  ASSERT_FALSE(other.requests().empty()) << "the external check asked the other host";
  for (const auto& r : other.requests()) {
    EXPECT_EQ(r.header("X-Stage-Key"), "") << r.target;
    EXPECT_EQ(r.header("Cookie"), "") << r.target;
    EXPECT_EQ(r.header("Authorization"), "") << r.target;
  }
  // No saved value is in the run folder, its log or the job's output.
  std::string run = json::parse(crawl.out.substr(crawl.out.rfind("RESULT ") + 7))["run"];
  // The run folder and the data folder (the run log, the job markers); the
  // private secrets file is the store itself.
  std::vector<fs::directory_entry> files;
  for (const fs::path& root : {engine.runs() / run, engine.data()}) {
    for (const auto& e : fs::recursive_directory_iterator(root)) files.push_back(e);
  }
  for (const auto& e : files) {
    if (!e.is_regular_file() || e.path().filename() == "secrets.json") continue;
    std::string text = file_text(e.path());
    for (const char* secret : {"header-secret-1", "cookie-secret-2", "password-secret-3"}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << e.path();
    }
  }
  for (const char* secret : {"header-secret-1", "cookie-secret-2", "password-secret-3"}) {
    EXPECT_EQ(crawl.out.find(secret), std::string::npos) << secret;
  }
}

// robots.txt moves to another host: the saved header goes to the site and
// not across the redirect.
TEST_F(SiteInfo, SavedAccessStaysBehindWhenRobotsTxtMovesToAnotherHost) {
  std::string key = "127.0.0.1:" + std::to_string(site.port());
  answer_json(engine.run({"siteaccess", "put", key},
                         json{{"headers", "X-Stage-Key: header-secret-1"}}.dump()));
  site.answer(
      "/robots.txt",
      Reply::redirect("http://127.0.0.2:" + std::to_string(other.port()) + "/robots.txt", 302));
  Answer info = engine.run({"siteinfo", site.url("/")});
  auto robots = site.requests_to("/robots.txt");
  ASSERT_FALSE(robots.empty()) << info.out << info.err;
  EXPECT_EQ(robots[0].header("X-Stage-Key"), "header-secret-1");
  ASSERT_FALSE(other.requests_to("/robots.txt").empty()) << "the redirect was followed";
  for (const auto& r : other.requests()) EXPECT_EQ(r.header("X-Stage-Key"), "") << r.target;
}

}  // namespace
}  // namespace zelto::testing

namespace zelto::testing {
namespace {

TEST_F(SiteInfo, TheSizeEstimateGoesBySitemapsAndTheSitesEarlierCrawl) {
  std::string key = "127.0.0.1:" + std::to_string(site.port());
  // Nothing to go on, then only the sitemap count (the rule's defaults).
  json none = answer_json(engine.run({"estimate", "get", key}));
  EXPECT_TRUE(none["urls"].is_null()) << none.dump();
  json listed = answer_json(engine.run({"estimate", "get", key}, R"({"sitemap_urls": 100})"));
  EXPECT_EQ(listed["pages"], 100);
  // Half a resource a page: the files a site shares are requested once.
  EXPECT_EQ(listed["urls"], 150);
  EXPECT_EQ(listed["disk_bytes"], 150 * 50000);

  // After a crawl, its own mix and sizes.
  Answer crawl = engine.run({"crawl", site.url("/"), "--rps=50", "--from-sitemaps"});
  ASSERT_EQ(crawl.status, 0) << crawl.err;
  std::string run = json::parse(crawl.out.substr(crawl.out.rfind("RESULT ") + 7))["run"];
  json after = answer_json(engine.run({"estimate", "get", key}, R"({"sitemap_urls": 2})"));
  EXPECT_EQ(after["basis"]["earlier_run"], run);
  EXPECT_GE(after["pages"].get<long long>(), 4) << after.dump();
  EXPECT_GE(after["urls"].get<long long>(), after["pages"].get<long long>());
  EXPECT_GT(after["disk_bytes"].get<long long>(), 0);
  // A sitemap count above the earlier crawl's pages wins.
  json more = answer_json(engine.run({"estimate", "get", key}, R"({"sitemap_urls": 5000})"));
  EXPECT_EQ(more["pages"], 5000);

  Answer bad = engine.run({"estimate", "get", key}, R"({"sitemap_urls": -1})");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("whole number"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace zelto::testing
