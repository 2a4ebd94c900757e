// The note about sitemaps that could not be read: one line per address,
// said once in a process unless the caller keeps its own record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "crawl/crawler/sitemaps/sitemap_notice.h"
#include "crawl/crawler/store/store.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;
using zelto::crawl::sitemap_notice;
using zelto::crawl::Store;

TEST(SitemapNotice, EachUnreadableSitemapIsSaidOnce) {
  fs::path dir = zelto::testkit::temp_folder("zelto-notice");
  {
    Store st(dir / "crawl.sqlite");
    st.db.execute("INSERT INTO sitemaps(url, status, error) VALUES(?,?,?)",
                  {"https://site.test/a.xml", 404, "status 404"});
    st.db.execute("INSERT INTO sitemaps(url, status, error) VALUES(?,?,?)",
                  {"https://site.test/b.xml", 200, ""});
    testing::internal::CaptureStdout();
    sitemap_notice(st);
    sitemap_notice(st);
    std::string shared = testing::internal::GetCapturedStdout();
    EXPECT_EQ(shared,
              "@NOTE\tsitemap\tThe XML sitemap https://site.test/a.xml could not be read (status "
              "404); the pages it lists are not in the crawl.\n");
    std::set<std::string> own;
    testing::internal::CaptureStdout();
    sitemap_notice(st, own);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), shared);
    EXPECT_EQ(own.size(), 1u);
  }
  fs::remove_all(dir);
}

// When robots.txt names no sitemap the crawl tries the usual addresses: one
// that is not there lists nothing, and no note tells of it; a guessed one
// that answers but cannot be read, and a listed one that is missing, are told.
TEST(SitemapNotice, AGuessedAddressThatIsNotThereIsNotTold) {
  fs::path dir = zelto::testkit::temp_folder("zelto-notice-guessed");
  {
    Store st(dir / "crawl.sqlite");
    const char* rows[][4] = {
        {"https://site.test/sitemap_index.xml", "404", "status 404", "guessed"},
        {"https://site.test/sitemap.xml", "200", "not XML", "guessed"},
        {"https://site.test/listed.xml", "404", "status 404", "robots.txt"},
    };
    for (const auto& r : rows)
      st.db.execute("INSERT INTO sitemaps(url, status, error, source) VALUES(?,?,?,?)",
                    {r[0], std::stoll(r[1]), r[2], r[3]});
    std::set<std::string> own;
    testing::internal::CaptureStdout();
    sitemap_notice(st, own);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "@NOTE\tsitemap\tThe XML sitemap https://site.test/sitemap.xml could not be read "
              "(not XML); the pages it lists are not in the crawl.\n"
              "@NOTE\tsitemap\tThe XML sitemap https://site.test/listed.xml could not be read "
              "(status 404); the pages it lists are not in the crawl.\n");
  }
  fs::remove_all(dir);
}

// A file that fails part-way has its first entries read, stored and
// crawled: the note says how many, not that the file gave nothing.
TEST(SitemapNotice, AFileReadPartWayIsToldWithTheEntriesBeforeTheFault) {
  fs::path dir = zelto::testkit::temp_folder("zelto-notice-part");
  {
    Store st(dir / "crawl.sqlite");
    const struct {
      const char* url;
      long long read;
    } kRows[] = {{"https://site.test/none.xml", 0},
                 {"https://site.test/one.xml", 1},
                 {"https://site.test/many.xml", 12500}};
    for (const auto& r : kRows)
      st.db.execute("INSERT INTO sitemaps(url, status, n_urls, error) VALUES(?,?,?,?)",
                    {r.url, 200, r.read, "not well-formed XML: a fault"});
    std::set<std::string> own;
    testing::internal::CaptureStdout();
    sitemap_notice(st, own);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "@NOTE\tsitemap\tThe XML sitemap https://site.test/none.xml could not be read "
              "(not well-formed XML: a fault); the pages it lists are not in the crawl.\n"
              "@NOTE\tsitemap\tThe XML sitemap https://site.test/one.xml could be read only up "
              "to a fault (not well-formed XML: a fault): its first entry was read, and what it "
              "lists after the fault is not in the crawl.\n"
              "@NOTE\tsitemap\tThe XML sitemap https://site.test/many.xml could be read only up "
              "to a fault (not well-formed XML: a fault): its first 12,500 entries were read, and "
              "what it lists after the fault is not in the crawl.\n");
  }
  fs::remove_all(dir);
}
