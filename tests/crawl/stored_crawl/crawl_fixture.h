// A crawl database filled by hand for the crawl context's tests and the
// runners': five pages with links, headers, a probe, a sitemap entry,
// rendered rows and a page robots.txt kept the crawler from.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <zstd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/digest.h"
#include "core/sqlite.h"
#include "crawl/crawler/store/store.h"
#include "outcome_print.h"

namespace zelto::checks {

// SetUp writes one crawl database into a temporary folder and commits it, and each test then opens
// its own Crawl on that folder through run. GoogleTest builds a new fixture for every test, so
// rows a test adds or changes never reach the next one. Tests assert exact counts over these rows,
// so adding a page, link or header here changes what they expect.
class CrawlContext : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart; tests within one process
    // reuse the same path, so it is emptied first.
    run =
        std::filesystem::temp_directory_path() / ("zelto-crawl-ctx-" + std::to_string(::getpid()));
    std::filesystem::remove_all(run);
    std::filesystem::create_directories(run);
    crawl::Store st(run / "crawl.sqlite");
    st.setting("start", "https://www.shop.test/");
    // Two groups give two answers: /public is open to other crawlers but closed when asked for
    // ZeltoBot.
    st.setting("robots_txt",
               "User-agent: *\nDisallow: /private\nUser-agent: ZeltoBot\nDisallow: /\n");
    page(st, "https://www.shop.test/", 200,
         "<html lang=en-GB><body><a href=/a>A</a>"
         "<a href='b?x=1'>B</a><a href='mailto:x@y.z'>M</a></body></html>");
    page(st, "https://www.shop.test/a", 200,
         "<html><head><meta name=robots content=noindex></head><body>a</body></html>", "noindex");
    // With this base, href=c resolves to /dir/c, not /c.
    page(st, "https://www.shop.test/b?x=1", 200,
         "<html><head><base href='https://www.shop.test/dir/'></head><body>"
         "<a href=c>C</a></body></html>");
    page(st, "https://www.shop.test/c", 200, "<p>c</p>", "", "https://www.shop.test/");
    // These two redirects point at each other, so a chain from /old must stop at the first repeat:
    // /old, /new, /old. Having no content type or body, they count among the six responses but not
    // the four HTML pages.
    st.db.execute("INSERT INTO responses(url, status, redirect_to) VALUES(?,?,?)",
                  {"https://www.shop.test/old", 301, "https://www.shop.test/new"});
    st.db.execute("INSERT INTO responses(url, status, redirect_to) VALUES(?,?,?)",
                  {"https://www.shop.test/new", 302, "https://www.shop.test/old"});
    // Two X-Robots-Tag entries, but a single Link entry that holds two links, to be split by rel.
    st.db.execute(
        "INSERT INTO headers VALUES(?,?)",
        {"https://www.shop.test/c",
         R"([["X-Robots-Tag", "otherbot: noindex"], ["X-Robots-Tag", "googlebot: noindex"],)"
         R"( ["Link", "<https://www.shop.test/>; rel=\"canonical\", <https://www.shop.test/de>; rel=alternate; hreflang=de"]])"});
    for (auto [src, dst] : std::vector<std::pair<const char*, const char*>>{
             {"https://www.shop.test/", "https://www.shop.test/a"},
             {"https://www.shop.test/", "https://www.shop.test/b?x=1"},
             {"https://elsewhere.test/", "https://www.shop.test/a"},
             {"https://shop.test/x", "https://www.shop.test/a"}}) {
      st.db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,?,?)",
                    {src, dst, "", "nofollow"});
    }
    st.db.execute("INSERT INTO probes(url, status, purpose) VALUES(?,?,?)",
                  {"https://www.shop.test/404-probe", 404, "soft404"});
    st.db.execute("INSERT INTO sitemap_entries VALUES(?,?)",
                  {"https://www.shop.test/sitemap.xml", "https://www.shop.test/a"});
    // The crawl store's schema holds the rendered table.
    const char* insert =
        "INSERT INTO rendered(url, state, body_hash, body, final_url, audit) "
        "VALUES(?,?,?,?,?,?)";
    // The render job's body is one zstd frame; a row written by hand holds
    // the HTML as it is (the next row).
    std::string html = "<html><body><h1>Rendered</h1></body></html>";
    // Sized for the worst case, then cut to the length ZSTD_compress returns, so no padding
    // follows the frame.
    std::string frame(ZSTD_compressBound(html.size()), '\0');
    frame.resize(ZSTD_compress(frame.data(), frame.size(), html.data(), html.size(), 10));
    st.db.execute(insert, {"https://www.shop.test/", "rendered", "", sql::Blob{frame},
                           "https://www.shop.test/", R"({"v": 1, "checks": {}})"});
    // Still a rendered page, but its audit holds only an error, so it is not audited, and its
    // final address differs from its own.
    st.db.execute(insert, {"https://www.shop.test/a", "rendered", "", sql::Blob{"<p>a</p>"},
                           "https://www.shop.test/elsewhere", R"({"v": 1, "error": "no answer"})"});
    st.db.execute("INSERT INTO rendered(url, state) VALUES(?,?)",
                  {"https://www.shop.test/c", "failed"});
    // Gets a URL state but no response row.
    st.add_url("https://www.shop.test/private", "html", 1, "https://www.shop.test/");
    st.set_state("https://www.shop.test/private", "skipped", "robots");
    st.db.commit();
  }
  void TearDown() override { std::filesystem::remove_all(run); }

  static void page(crawl::Store& st, const std::string& url, int status, const std::string& html,
                   const std::string& robots = "", const std::string& canonical = "") {
    std::string hash = sha1_hex(html);
    st.db.execute(
        "INSERT INTO responses(url, status, content_type, body_hash, robots, canonical) "
        "VALUES(?,?,?,?,?,?)",
        {url, status, "text/html", hash, robots, canonical});
    // Bodies are stored by hash, so pages with identical HTML share one row.
    st.db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)", {hash, sql::Blob{html}});
  }

  std::filesystem::path run;
};

}  // namespace zelto::checks
