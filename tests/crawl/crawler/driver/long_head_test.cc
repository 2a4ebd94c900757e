// Crawls of sites whose answers carry very long headers. Browsers read up to
// 256 KiB of headers; libcurl reads no single line over 100 KiB. A page past
// either is that page's fault, stored as failed with its status and what
// was past the limit, and never counts toward the site being down: the
// crawl goes on to every other page and ends whole.

// GCC 12 at -O3 takes the SQL values built from initializer lists below for
// uninitialised storage inside std::variant; they are not.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include "core/numbers.h"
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

struct Header {
  std::string name;
  std::size_t value_bytes;
  // The bytes of its line as the answer sends it: "Name: value\r\n".
  std::size_t line() const { return name.size() + 2 + value_bytes + 2; }
};

Answer with_headers(Answer a, const std::vector<Header>& headers) {
  for (const Header& h : headers) a.header(h.name, std::string(h.value_bytes, 'a'));
  return a;
}

std::string bytes(std::size_t n) {
  return zelto::format_thousands(static_cast<std::int64_t>(n)) + " bytes";
}

struct Case {
  const char* what;
  std::vector<Header> headers;  // sent by every long-headed answer
  int long_pages;               // linked from the start page, ahead of the plain ones
  int plain_pages;
  bool start_too;    // the start page and robots.txt carry the headers as well
                     // (the long pages are then listed in /sitemap.xml)
  std::string said;  // the stored reason of a long-headed page holds this ("" none)
};

const std::vector<Case>& cases() {
  static const Header csp{"Content-Security-Policy", 150 * 1024};
  static const std::vector<Case> all = {
      {"a 150 KB Content-Security-Policy on every answer",
       {csp},
       12,
       0,
       true,
       "one of its header lines is longer than the 102,400 bytes this client reads in one line"},
      {"four pages with a 150 KB header ahead of 30 plain ones",
       {csp},
       4,
       30,
       false,
       "one of its header lines is longer than the 102,400 bytes this client reads in one line"},
      {"three 90 KB headers, 270 KB in all, past what browsers read",
       {{"X-A", 90 * 1024}, {"X-B", 90 * 1024}, {"X-C", 90 * 1024}},
       4,
       30,
       false,
       "its headers come to more than 262,144 bytes, the most browsers read, and its X-C "
       "header (" +
           bytes(Header{"X-C", 90 * 1024}.line()) + ") went past that"},
      {"a 90 KB header is read like any other", {{"X-Long", 90 * 1024}}, 4, 30, true, ""},
  };
  return all;
}

void serve(FixtureServer& server, const Case& c) {
  std::string home = "<title>home</title>";
  for (int i = 0; i < c.long_pages; ++i)
    home += "<a href='/long/" + std::to_string(i) + "'>long</a>";
  for (int i = 0; i < c.plain_pages; ++i)
    home += "<a href='/plain/" + std::to_string(i) + "'>plain</a>";
  Answer start = Answer::html(home);
  Answer robots = Answer::with_status(200, "User-agent: *\nDisallow: /private\n");
  robots.content_type = "text/plain";
  server.answer("/", c.start_too ? with_headers(start, c.headers) : start);
  if (c.start_too) {
    std::string listed = "<urlset xmlns='http://www.sitemaps.org/schemas/sitemap/0.9'>";
    for (int i = 0; i < c.long_pages; ++i)
      listed += "<url><loc>" + server.url("/long/" + std::to_string(i)) + "</loc></url>";
    Answer sitemap = Answer::with_status(200, listed + "</urlset>");
    sitemap.content_type = "application/xml";
    server.answer("/sitemap.xml", sitemap);
  }
  server.answer("/robots.txt", c.start_too ? with_headers(robots, c.headers) : robots);
  for (int i = 0; i < c.long_pages; ++i)
    server.answer("/long/" + std::to_string(i),
                  with_headers(Answer::html("<title>long</title><p>long</p>"), c.headers));
  for (int i = 0; i < c.plain_pages; ++i)
    server.answer("/plain/" + std::to_string(i), Answer::html("<title>plain</title><p>p</p>"));
}

long long count(Db& db, const std::string& sql, const zelto::sql::Params& params = {}) {
  return db.scalar(sql, params).as_int();
}

TEST(LongHeaders, APageWithHeadersPastWhatIsReadIsThatPagesFaultAndTheCrawlEndsWhole) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    FixtureServer server;
    serve(server, c);
    const fs::path out = crawltest::scratch("long-head") / "run";
    Ran r = run_bridge({"-m", "zelto_crawl", server.url("/"), out.string(), "--rps", "500"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.has("@BLOCK\t")) << r.err;
    Db db(out / "crawl.sqlite");
    EXPECT_EQ(count(db, "SELECT count(*) FROM urls WHERE state='queued'"), 0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM settings WHERE key='access'"), 0);
    const int pages = 1 + c.long_pages + c.plain_pages;
    EXPECT_EQ(count(db,
                    "SELECT count(*) FROM urls WHERE kind='html' AND state IN "
                    "('fetched','failed')"),
              pages);
    std::vector<std::string> long_urls;
    if (c.start_too) long_urls.push_back(server.url("/"));
    for (int i = 0; i < c.long_pages; ++i)
      long_urls.push_back(server.url("/long/" + std::to_string(i)));
    for (const std::string& url : long_urls) {
      auto row = db.query_one("SELECT state, coalesce(reason,'') FROM urls WHERE url=?", {url});
      ASSERT_TRUE(row) << url;
      if (c.said.empty()) {
        EXPECT_EQ((*row)[0].as_text(), "fetched") << url;
        continue;
      }
      EXPECT_EQ((*row)[0].as_text(), "failed") << url;
      const std::string reason = (*row)[1].as_text();
      EXPECT_NE(reason.find("The site answered " + url + " with status 200"), std::string::npos)
          << reason;
      EXPECT_NE(reason.find(c.said), std::string::npos) << reason;
      // Asked once, never again as a page that did not answer is: the same
      // head would come. (The start address is asked by the crawl's probes
      // too.)
      if (url != server.url("/")) {
        EXPECT_EQ(server.requests_to(url.substr(server.origin().size())).size(), 1u) << url;
      }
    }
    EXPECT_EQ(count(db,
                    "SELECT count(*) FROM urls WHERE url LIKE '%/plain/%' AND "
                    "state='fetched'"),
              c.plain_pages);
    fs::remove_all(out.parent_path());
  }
}

}  // namespace
