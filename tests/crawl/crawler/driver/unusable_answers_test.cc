// A working site whose pages answer in ways the client cannot use: twelve
// of a kind in a row, more than the failures that end a crawl of a site
// that is down, each kind in a crawl of its own (a kind counted toward
// "down" is then not hidden by another that ends the run of failures), and
// every kind that ends by itself together. Each is that page's fault: the
// crawl ends whole, each page stored as failed with its own sentence, asked
// once; the plain pages after them are fetched. The sitemap robots.txt
// names answers a 404 whose header is past what is read, and is named as
// such, asked once.

#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <map>

#include "core/sqlite.h"
#include "crawl_runner.h"
#include "unusable_answers.h"

namespace {

namespace fs = std::filesystem;
using crawltest::Ran;
using crawltest::run_bridge;
using zelto::sql::Db;
using zelto::testkit::raw_http;
using zelto::testkit::RawAnswer;
using zelto::testkit::RawAnswers;
using zelto::testkit::unusable_answers;
using zelto::testkit::UnusableAnswer;

constexpr int kInARow = 12;
constexpr int kPlain = 5;

// The crawls: each kind alone, then every kind that ends by itself
// together (a trickle ends only at the client's timeout, which a body of
// 50 MiB must not meet).
struct Row {
  std::string what;
  std::vector<UnusableAnswer> kinds;
  bool slow = false;
};

std::vector<Row> crawls() {
  std::vector<Row> rows;
  Row together{"every kind that ends by itself, together", {}};
  for (const UnusableAnswer& c : unusable_answers()) {
    rows.push_back({c.what, {c}, c.slow});
    if (!c.slow) together.kinds.push_back(c);
  }
  rows.push_back(together);
  return rows;
}

std::string page_path(const UnusableAnswer& c, int n) {
  return "/" + std::string(c.slug) + "/" + std::to_string(n);
}

std::string home_page(const Row& row) {
  std::string home = "<title>home</title>";
  for (const UnusableAnswer& c : row.kinds)
    for (int n = 0; n < kInARow; ++n) home += "<a href='" + page_path(c, n) + "'>x</a>";
  for (int n = 0; n < kPlain; ++n) home += "<a href='/plain/" + std::to_string(n) + "'>p</a>";
  return home;
}

RawAnswer answer_for(const Row& row, const std::string& target, const std::string& origin) {
  if (target == "/") return raw_http(200, "text/html; charset=utf-8", home_page(row));
  if (target == "/robots.txt")
    return raw_http(200, "text/plain",
                    "User-agent: *\nAllow: /\nSitemap: " + origin + "/sitemap.xml\n");
  if (target == "/sitemap.xml")
    return raw_http(404, "text/html", "gone", "X-Long: " + std::string(150 * 1024, 'a') + "\r\n");
  if (target.rfind("/plain/", 0) == 0)
    return raw_http(200, "text/html", "<title>plain</title><p>plain</p>");
  for (const UnusableAnswer& c : row.kinds)
    if (target.rfind("/" + std::string(c.slug) + "/", 0) == 0) return c.answer;
  return raw_http(404, "text/html", "not here");
}

void crawl_ends_whole(const Row& row) {
  std::string origin;
  RawAnswers site([&](const std::string& target) { return answer_for(row, target, origin); });
  origin = site.origin();
  const fs::path out = crawltest::scratch("unusable") / "run";
  std::map<std::string, std::string> env;
  // A trickle goes on until the client gives up: a second of it is enough.
  if (row.slow) env["ZELTO_FETCH_TIMEOUT"] = "1";
  Ran r = run_bridge({"-m", "zelto_crawl", site.url("/"), out.string(), "--rps", "500"}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(r.has("@BLOCK\t")) << r.err;
  EXPECT_FALSE(r.has("@WAIT\t0\t")) << "no page counted toward the site being down";
  Db db(out / "crawl.sqlite");
  EXPECT_EQ(db.scalar("SELECT count(*) FROM urls WHERE state='queued'").as_int(), 0);
  EXPECT_EQ(db.scalar("SELECT count(*) FROM settings WHERE key='access'").as_int(), 0);
  for (const UnusableAnswer& c : row.kinds) {
    SCOPED_TRACE(c.what);
    for (int n = 0; n < kInARow; ++n) {
      const std::string path = page_path(c, n);
      auto got =
          db.query_one("SELECT state, coalesce(reason,'') FROM urls WHERE url=?", {site.url(path)});
      ASSERT_TRUE(got) << path;
      EXPECT_EQ((*got)[0].as_text(), "failed") << path;
      const std::string reason = (*got)[1].as_text();
      EXPECT_NE(reason.find(site.url(path)), std::string::npos) << reason;
      EXPECT_NE(reason.find(c.named), std::string::npos) << reason;
      EXPECT_EQ(site.asked(path), 1) << path;
    }
  }
  EXPECT_EQ(db.scalar("SELECT count(*) FROM urls WHERE url LIKE '%/plain/%' AND state='fetched'")
                .as_int(),
            kPlain);
  auto sitemap = db.query_one("SELECT coalesce(error,'') FROM sitemaps WHERE url=?",
                              {site.url("/sitemap.xml")});
  ASSERT_TRUE(sitemap);
  EXPECT_NE((*sitemap)[0].as_text().find("with status 404, but its headers are past what Zelto "
                                         "reads"),
            std::string::npos)
      << (*sitemap)[0].as_text();
  EXPECT_EQ(site.asked("/sitemap.xml"), 1);
  fs::remove_all(out.parent_path());
}

TEST(UnusableAnswers, AWorkingSiteWhosePagesCannotBeReadEndsWholeWithEachPageNamed) {
  for (const Row& row : crawls()) {
    SCOPED_TRACE(row.what);
    crawl_ends_whole(row);
  }
}

}  // namespace
