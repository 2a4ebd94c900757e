// The one walk of extract selects, for every query, the same nodes in the
// same order as the XPath text that defines it: on the fixture pages and on
// small pages built for the corners of each query (letter case, foreign
// content, missing attributes, token matching).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crawl/crawler/html/extract.h"
#include "crawl/crawler/html/html.h"
#include "pages.h"

namespace zelto::crawl {
namespace {

using testing::read_page;

// Where each query's selection differs: its name and what both sides gave.
void expect_same_selection(const std::string& html, const std::string& what) {
  // Both sides select from this one document, because nodes of two separate parses could not be
  // compared with each other.
  Doc doc = parse_html(html, "utf-8");
  PageNodes walked = page_nodes(doc);
  const auto& queries = extract_queries();
  // Only the index ties a walked list to its query, so page_nodes has to fill its lists in the
  // order of extract_queries.
  for (std::size_t i = 0; i < queries.size(); ++i) {
    std::vector<Node> by_xpath = doc.root().xpath(queries[i].second);
    const std::vector<Node>& by_walk = walked.at(i);
    // The sizes are compared on their own because the next check can only report true or false; a
    // failure here shows how many nodes each side found. The next check also covers the order of
    // the nodes.
    EXPECT_EQ(by_walk.size(), by_xpath.size()) << what << ": " << queries[i].first;
    EXPECT_TRUE(by_walk == by_xpath) << what << ": " << queries[i].first;
  }
}

TEST(PageWalk, SelectsWhatTheQueriesSelectOnTheFixturePages) {
  for (const char* page : {"head.html", "positions.html", "long_anchor.html", "queries.html",
                           "render_app_root.html", "render_noscript.html"})
    expect_same_selection(read_page(page), page);
}

TEST(PageWalk, SelectsWhatTheQueriesSelectInTheCorners) {
  // No expected nodes are listed: the XPath side supplies them, so the test states agreement only,
  // and a changed query needs the same change in the walk. Many inputs are near misses of a match,
  // such as "googlebot-news" beside "GoogleBot", "alternates" and "xstylesheet" beside the real
  // words, or a tab in place of a space between two rel words.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"titles in and out of foreign content",
       "<html><head><title></title></head><body><svg><title>icon</title></svg>"
       "<math><mi><title>m</title></mi></math><title>Second</title><title>Third</title>"},
      {"a title after a closed svg",
       "<svg><g><title>in</title></g></svg><div><title>out</title></div>"},
      {"meta names in every case",
       "<meta name='DESCRIPTION' content='d1'><meta name='Description ' content='no'>"
       "<meta name='description'><meta name='description' content=''>"
       "<meta name='ROBOTS' content='noindex'><meta name='GoogleBot' content='nofollow'>"
       "<meta name='googlebot-news' content='no'><meta content='x' name='robots'>"},
      {"link relations",
       "<link rel='Canonical' href='/c1'><link rel='canonical alternate' href='/no'>"
       "<link rel='canonical'><link rel='AMPHTML' href='/amp'>"
       "<link rel='alternate' hreflang='de' href='/de'><link rel='x ALTERNATE y' hreflang='fr' "
       "href='/fr'><link rel='alternate' href='/no-lang'><link rel='alternate\tx' hreflang='it' "
       "href='/tab'><link rel='alternates' hreflang='es' href='/no2'>"
       "<link rel='StyleSheet' href='/s.css'><link rel='preload' href='/p.js' "
       "imagesrcset='/a.jpg 1x'><link rel='stylesheet preload' href='/both'>"
       "<link rel=' Modulepreload\t' href='/m.js'><link rel='xstylesheet' href='/no'>"
       "<link rel='alternate stylesheet' href='/alt'><link rel='alternate preload' href='/ap'>"
       "<style>@import 'a.css';</style><svg><style>x{}</style></svg>"},
      {"resources and candidates",
       "<img src='/i.png' srcset='/i1.png 1x, /i2.png 2x'><img><script>x()</script>"
       "<script src='/s.js'></script><picture><source src='/v.webm' srcset='/s.jpg'></picture>"
       "<video src='/v.mp4'></video><iframe src='/f.html'></iframe><IMG SRC='/up.png'>"},
      {"links and bases",
       "<base target='_top'><base href='/b1/'><base href='/b2/'><a>none</a><a href=''>empty</a>"
       "<A HREF='/up'>up</A><svg><a href='/in-svg'>s</a></svg><h1>one</h1><h1>two<br>x</h1>"},
      {"nothing to find", "<p>plain text only"},
  };
  for (const auto& [what, html] : cases) expect_same_selection(html, what);
}

// Sample mode reads the page family from the document extract parsed.
TEST(PageWalk, ExtractHandsOnItsDocument) {
  std::optional<Doc> doc;
  PageRecord page = extract("http://e.com/", "<title>T</title><p>x", "text/html", "", {}, doc);
  // The document is read through the optional below, which is undefined when it is empty, so the
  // test has to stop here if extract set nothing.
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(page.title, "T");
  EXPECT_EQ(doc->root().xpath_string("string(//p)"), "x");
  // The same variable goes in again while it still holds the first page. An empty body has to
  // clear it; otherwise a caller that reuses one variable would read the previous page's document
  // as this page's.
  extract("http://e.com/", "", "text/html", "", {}, doc);
  EXPECT_FALSE(doc.has_value());
}

}  // namespace
}  // namespace zelto::crawl
