// The XML sitemap of a hand-made crawl: which pages go in and why the
// others stay out, the depth limit, <lastmod> from Last-Modified, and the
// index above 50,000 addresses.
#include <gtest/gtest.h>

#include "core/files.h"
#include "core/sqlite.h"
#include "outputs/crawl_tools/crawl_tools.h"
#include "scratch_folder.h"
#include "stored_crawl.h"

namespace zelto::crawltools {
namespace {

// Writes click depths straight into the run's database, so it has to be called after crawl.save().
// The pages themselves are stored without a depth in these tests.
void set_depths(const std::filesystem::path& run,
                const std::vector<std::pair<std::string, int>>& d) {
  sql::Db db(run / "crawl.sqlite");
  for (const auto& [url, depth] : d) {
    // UPDATE changes nothing where no row exists, so a missing URL is first added; IGNORE leaves a
    // row that is already there as it is.
    db.execute("INSERT OR IGNORE INTO urls(url, state) VALUES(?, 'done')", {url});
    db.execute("UPDATE urls SET depth = ? WHERE url = ?", {depth, url});
  }
  // The sitemap functions get only the run folder and read the database on their own, so the
  // depths must be committed before this connection closes.
  db.commit();
}

TEST(SitemapBuilder, TakesTheIndexablePagesAndSaysWhyOthersStayOut) {
  testing::StoredCrawl crawl("https://shop.test/");
  crawl.page({.url = "https://shop.test/",
              .html = "<title>Home</title>",
              .headers = {{"Last-Modified", "Tue, 03 Mar 2026 10:20:30 GMT"}}});
  // A canonical that names the page itself does not keep it out, and the ampersand in the address
  // must be escaped in the XML.
  crawl.page({.url = "https://shop.test/a&b",
              .html = "<title>A</title>",
              .canonical = "https://shop.test/a&b"});
  crawl.page({.url = "https://shop.test/deep", .html = "<title>Deep</title>"});
  // The directive is written in mixed case and beside another one; it must still be read as
  // noindex.
  crawl.page(
      {.url = "https://shop.test/hidden", .html = "<title>H</title>", .robots = "NoIndex, follow"});
  crawl.page({.url = "https://shop.test/copy",
              .html = "<title>C</title>",
              .canonical = "https://shop.test/"});
  crawl.page({.url = "https://shop.test/gone", .html = "<title>Gone</title>", .status = 404});
  crawl.other("https://shop.test/logo.png", 200, "image/png");
  crawl.save();
  set_depths(crawl.run, {{"https://shop.test/", 0},
                         {"https://shop.test/a&b", 1},
                         {"https://shop.test/deep", 4},
                         {"https://shop.test/hidden", 1},
                         {"https://shop.test/copy", 1}});
  const auto out = testkit::scratch_folder("sitemap", "made");

  // Without max_depth the page at depth 4 goes in too: five HTML pages answering 200, less the
  // noindex one and the one with another canonical, leave 3.
  const Json any = sitemap_make(crawl.run, Json{{"lastmod", true}}, out);
  EXPECT_EQ(any["urls"], 3);
  // The 404 page and the image are not listed as left out at all: reasons are counted only for
  // HTML pages answering 200.
  EXPECT_EQ(any["left_out"], Json({{"noindex", 1}, {"canonical to another URL", 1}}));
  ASSERT_EQ(any["files"].size(), 1u);
  // The whole file is compared, so order and spacing count as well. Only the home page has a
  // Last-Modified header, so only its entry has a lastmod, with GMT written as +00:00.
  EXPECT_EQ(read_file(out / "sitemap.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
            "  <url><loc>https://shop.test/</loc><lastmod>2026-03-03T10:20:30+00:00</lastmod>"
            "</url>\n"
            "  <url><loc>https://shop.test/a&amp;b</loc></url>\n"
            "  <url><loc>https://shop.test/deep</loc></url>\n"
            "</urlset>\n");

  // With a limit of 3 the page at depth 4 drops out, taking the count from 3 to 2. html200 stays
  // 5, as it counts the pages before any are left out.
  const Json shallow = sitemap_count(crawl.run, Json{{"max_depth", 3}});
  EXPECT_EQ(shallow["urls"], 2);
  EXPECT_EQ(shallow["html200"], 5);
  EXPECT_EQ(shallow["left_out"]["deeper than 3"], 1);
  // A depth that is not a number is refused, not taken as no limit.
  EXPECT_THROW(sitemap_count(crawl.run, Json{{"max_depth", "deep"}}), Error);
}

// A page an X-Robots-Tag header keeps out of the index stays out of the
// sitemap in every form Google reads, also in a crawl stored before pages
// kept their noindex reason (as this hand-made one is); a header for
// another crawler does not keep its page out.
TEST(SitemapBuilder, LeavesOutThePagesTheirHeaderKeepsOutOfTheIndex) {
  testing::StoredCrawl crawl("https://shop.test/");
  crawl.page({.url = "https://shop.test/", .html = "<title>Home</title>"});
  // Each value must keep its page out: plain directives, none as a form of noindex, rules
  // addressed to googlebot in any case, one header with rules for two crawlers, and past dates in
  // two notations, the second with a comma and colons inside the date.
  const char* kept_out[] = {"noindex",
                            "noindex, nofollow",
                            "none",
                            "NONE",
                            "googlebot: noindex",
                            "GoogleBot: none",
                            "otherbot: nofollow, googlebot: noindex",
                            "unavailable_after: 2001-01-01",
                            "unavailable_after: Fri, 25 Jun 2010 15:00:00 GMT"};
  int n = 0;
  for (const char* value : kept_out) {
    crawl.page({.url = "https://shop.test/h" + std::to_string(n++),
                .html = "<title>H</title>",
                .headers = {{"X-Robots-Tag", value}}});
  }
  // The same directive as above, but addressed to a crawler other than Google's, so this page must
  // be listed.
  crawl.page({.url = "https://shop.test/other",
              .html = "<title>O</title>",
              .headers = {{"X-Robots-Tag", "otherbot: noindex"}}});
  // Here the rule comes from the page's own robots value and not from a header; both ways count
  // under the same reason.
  crawl.page({.url = "https://shop.test/meta", .html = "<title>M</title>", .robots = "none"});
  // A page past its unavailable_after date is out as a noindex one is; one
  // whose date is still to come is in.
  crawl.page({.url = "https://shop.test/past",
              .html = "<title>P</title>",
              .robots = "unavailable_after: 2010-06-25"});
  crawl.page({.url = "https://shop.test/future",
              .html = "<title>F</title>",
              .robots = "unavailable_after: 2040-06-25"});
  crawl.save();
  const auto out = testkit::scratch_folder("sitemap", "headers");
  const Json made = sitemap_make(crawl.run, Json::object(), out);
  // Nine header values, the page with none and the page past its date make 11, all under the one
  // reason noindex.
  EXPECT_EQ(made["left_out"], Json({{"noindex", 11}}));
  EXPECT_EQ(read_file(out / "sitemap.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
            "  <url><loc>https://shop.test/</loc></url>\n"
            "  <url><loc>https://shop.test/other</loc></url>\n"
            "  <url><loc>https://shop.test/future</loc></url>\n"
            "</urlset>\n");
}

TEST(SitemapBuilder, AnIndexAboveFiftyThousandAddresses) {
  testing::StoredCrawl crawl("https://shop.test/");
  crawl.save();
  {
    sql::Db db(crawl.run / "crawl.sqlite");
    // save() has made the database; clearing the table leaves exactly the rows inserted below,
    // which is much lighter than storing 50,001 full pages.
    db.execute("DELETE FROM responses");
    // Runs from p0 to p50000, one address more than a single sitemap may hold.
    for (int i = 0; i < 50001; ++i) {
      db.execute("INSERT INTO responses(url, status, content_type) VALUES(?, 200, 'text/html')",
                 {"https://shop.test/p" + std::to_string(i)});
    }
    db.commit();
  }
  const auto out = testkit::scratch_folder("sitemap", "index");
  const Json made = sitemap_make(crawl.run, Json::object(), out);
  EXPECT_EQ(made["urls"], 50001);
  // Three files: the index, which takes the name sitemap.xml, and two sitemaps with the addresses.
  ASSERT_EQ(made["files"].size(), 3u);
  EXPECT_EQ(made["files"][0]["name"], "sitemap.xml");
  EXPECT_NE(read_file(out / "sitemap.xml").find("<loc>https://shop.test/sitemap-2.xml</loc>"),
            std::string::npos);
  // p49999 is the 50,000th address and the last of the first sitemap, so the second must start at
  // p50000.
  const std::string second = read_file(out / "sitemap-2.xml");
  EXPECT_EQ(second.find("<loc>https://shop.test/p50000</loc>") != std::string::npos, true);
  EXPECT_EQ(second.find("<loc>https://shop.test/p49999</loc>"), std::string::npos)
      << "50,000 addresses a file";
}

TEST(SitemapBuilder, ACrawlWithoutAnIndexablePageIsSaidSo) {
  testing::StoredCrawl crawl("https://shop.test/");
  crawl.page({.url = "https://shop.test/", .html = "<title>H</title>", .robots = "noindex"});
  crawl.save();
  // Caught by hand because the wording matters as well as the throw: the message has to tell the
  // user why there is no sitemap.
  try {
    sitemap_make(crawl.run, Json::object(), testkit::scratch_folder("sitemap", "none"));
    ADD_FAILURE() << "an empty sitemap was written";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("no indexable HTML page"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zelto::crawltools
