// What a rendered page's requests do, with made-up hosts mapped to
// 127.0.0.1 inside chromium: the site's own, other sites', trackers and
// local addresses are counted (the last two aborted), other sites' scripts
// and styles listed, cross-site cookies named; the site's access header
// reaches the site only and comes from the secret store; static files are
// kept for the job's other pages unless they vary on more than encoding.
#include <gtest/gtest.h>

#include <fstream>

#include "core/json.h"
#include "crawl/access/access.h"
#include "fixture_server.h"
#include "render_site.h"

namespace {

using namespace rendertest;
using zelto::Json;
using zelto::testkit::Answer;
using zelto::testkit::FixtureServer;

// A valid 1x1 GIF: an image the browser cannot decode is fetched a second
// time when its body is read.
const std::string GIF = std::string(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x01D\x00;",
    42);

Answer file(const std::string& type, const std::string& body) {
  Answer a = Answer::with_status(200, body);
  a.content_type = type;
  return a;
}

TEST(RenderCounts, SortsEveryRequestAndNamesCrossSiteCookies) {
  FixtureServer server;
  const std::string port = std::to_string(server.port());
  auto at = [&](const std::string& host, const std::string& path) {
    return "http://" + host + ":" + port + path;
  };
  server.answer(
      "/a.html",
      Answer::html("<!doctype html><html><head><title>A</title><link rel=icon href=\"data:,\">"
                   "<link rel=stylesheet href=\"" +
                   at("fonts.other.test", "/f.css") +
                   "\">"
                   "<script src=\"" +
                   at("cdn.other.test", "/lib.js") +
                   "\"></script>"
                   "<script src=\"" +
                   at("www.google-analytics.com", "/ga.js") +
                   "\"></script>"
                   "<script src=\"http://10.255.255.1/x.js\"></script></head><body>"
                   "<img src=\"" +
                   at("www.site.test", "/logo.png") +
                   "\">"
                   "<img src=\"http://169.254.169.254/latest\">"
                   "<img src=\"" +
                   at("ads.other.test", "/c1.gif") +
                   "\">"
                   "<img src=\"" +
                   at("ads.other.test", "/c3.gif") +
                   "\">"
                   "<img src=\"" +
                   at("part.other.test", "/c2.gif") + "\"></body></html>"));
  server.answer("/f.css", file("text/css", "p{}"));
  server.answer("/lib.js", file("text/javascript", "1"));
  server.answer("/logo.png", file("image/gif", GIF));
  server.answer("/c1.gif",
                file("image/gif", GIF).header("Set-Cookie", "a=1; SameSite=None; Secure"));
  server.answer("/c3.gif",
                file("image/gif", GIF).header("Set-Cookie", "b=1; secure; samesite=none"));
  server.answer(
      "/c2.gif",
      file("image/gif", GIF).header("Set-Cookie", "a=1; SameSite=None; Secure; Partitioned"));

  const std::string site = at("site.test", "/");
  fs::path run = make_run("counts", site, {at("site.test", "/a.html")});
  // The site's access: the allow-list header kept in the secret store. The
  // environment's site access is not read.
  fs::path data = run.parent_path() / "data";
  fs::create_directories(data);
  Json kept = Json::object();
  kept["name"] = "X-Zelto-Allow";
  kept["value"] = "s3cret";
  Json secrets = Json::object();
  secrets[zelto::access::allowlist_item("site.test")] = kept.dump();
  std::ofstream(data / "secrets.json") << secrets.dump();
  fs::path bin = mapped_chromium("counts");
  auto r = render(run, {"--rps", "50", "--no-audit", "--settle", "0.3"},
                  {{"PATH", path_with(bin)},
                   {"ZELTO_DATA", data.string()},
                   {"ZELTO_SITE_ACCESS", R"({"headers": {"X-From-Env": "no"}})"}});
  ASSERT_EQ(r.status, 0) << r.err;
  auto stored = rows(run);
  ASSERT_EQ(stored.size(), 1u);
  const Row& a = stored.begin()->second;
  EXPECT_EQ(a.state, "rendered") << a.wait_mode;
  EXPECT_EQ(a.same, 2);     // the page and the logo on www.
  EXPECT_EQ(a.third, 5);    // style, script and three images of other sites
  EXPECT_EQ(a.blocked, 3);  // the tracker, the private and the link-local address
  Json ext = zelto::loads(a.ext_resources);
  EXPECT_EQ(ext.size(), 2u) << a.ext_resources;
  for (const auto& e : ext) {
    std::string u = e[0].get<std::string>();
    EXPECT_TRUE((u == at("fonts.other.test", "/f.css") && e[1] == "stylesheet") ||
                (u == at("cdn.other.test", "/lib.js") && e[1] == "script"))
        << a.ext_resources;
  }
  EXPECT_EQ(a.cookie_hosts, "ads.other.test");

  for (const auto& q : server.requests()) {
    std::string host = q.header("Host");
    bool site_host = host.rfind("site.test:", 0) == 0 || host.rfind("www.site.test:", 0) == 0;
    std::string all;
    for (const auto& [k, v] : q.headers) all += k + "=" + v + "; ";
    EXPECT_EQ(q.header("X-Zelto-Allow"), site_host ? "s3cret" : "") << host << q.target << all;
    EXPECT_EQ(q.header("X-From-Env"), "") << q.target;
    EXPECT_NE(q.target, "/ga.js");
  }
}

TEST(RenderCounts, KeepsStaticFilesUnlessTheyVaryOnMoreThanEncoding) {
  FixtureServer server;
  std::vector<std::string> pages;
  for (const char* p : {"/one.html", "/two.html", "/three.html"}) {
    server.answer(p, Answer::html("<!doctype html><html><head><link rel=icon href=\"data:,\">"
                                  "<link rel=stylesheet href=\"/ae.css\">"
                                  "<link rel=stylesheet href=\"/ua.css\">"
                                  "<link rel=stylesheet href=\"/plain.css\"></head>"
                                  "<body><p>x</p></body></html>"));
    pages.push_back(server.url(p));
  }
  server.answer("/ae.css", file("text/css", "p{}").header("Vary", "Accept-Encoding"));
  server.answer("/ua.css", file("text/css", "p{}").header("Vary", "Accept-Encoding, User-Agent"));
  server.answer("/plain.css", file("text/css", "p{}"));
  fs::path run = make_run("shared", server.url("/"), pages);
  auto r = render(run, {"--rps", "50", "--no-audit", "--settle", "0.2", "--workers", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(server.requests_to("/plain.css").size(), 1u);
  EXPECT_EQ(server.requests_to("/ae.css").size(), 1u);
  EXPECT_EQ(server.requests_to("/ua.css").size(), 3u);
  // A file answered from memory still counts as the page's request.
  for (const auto& [u, row] : rows(run)) EXPECT_EQ(row.same, 4) << u;
}

}  // namespace
