// URL shapes of the discovery sources of one kind.
#include <gtest/gtest.h>

#include "crawl/url_account/url_account.h"

namespace zelto::acct {
namespace {

using Rows = std::vector<std::tuple<std::string, std::int64_t, std::int64_t, std::string>>;

// Checks how shapes folds a counter of discovery sources into path patterns. For each pattern it
// sums the counts of the sources as URLs, counts the sources as pages and picks one source as the
// example. rows flattens the result into tuples so that a whole answer, with its order, can be
// compared at once.
Rows rows(const Counter& src) {
  Rows out;
  for (const auto& s : shapes(src)) out.emplace_back(s.shape, s.urls, s.pages, s.example);
  return out;
}

// Both ends are included: 101 to 120 makes 20 sources, each counted once.
Counter pages(const std::string& prefix, int from, int to, const std::string& suffix = "") {
  Counter c;
  for (int i = from; i <= to; ++i) c.add("https://e.com" + prefix + std::to_string(i) + suffix);
  return c;
}

TEST(Shapes, EmptyAndPseudoSources) {
  EXPECT_TRUE(shapes(Counter()).empty());
  Counter c;
  c.add("sitemap", 2);
  c.add("");
  c.add("section");
  c.add("watch", 5);
  // The largest count comes first, and the two sources with 1 stand in the order they were added.
  EXPECT_EQ(rows(c), (Rows{{"URL list", 5, 1, ""},
                           {"XML Sitemaps", 2, 1, ""},
                           {"start URL", 1, 1, ""},
                           {"chosen folders", 1, 1, ""}}));
}

TEST(Shapes, NumberedPagesFoldIntoOneShape) {
  EXPECT_EQ(rows(pages("/product/", 101, 120)),
            (Rows{{"/product/{n}", 20, 20, "https://e.com/product/101"}}));
  EXPECT_EQ(rows(pages("/product/", 101, 105)),
            (Rows{{"/product/{n}", 5, 5, "https://e.com/product/101"}}));
}

TEST(Shapes, AFolderFewPagesShareFoldsIntoStar) {
  Counter c;
  for (int i = 0; i < 100; ++i) c.add("https://e.com/blog/post-" + std::to_string(i));
  for (int i = 0; i < 4; ++i) c.add("https://e.com/shop/item-" + std::to_string(i));
  auto r = rows(c);
  ASSERT_EQ(r.size(), 2u);
  // /blog/ holds 100 of the 104 sources and keeps its name, while /shop/ holds 4 and folds into a
  // star. The post and item names each occur once and fold as well.
  EXPECT_EQ(std::get<0>(r[0]), "/blog/*");
  EXPECT_EQ(std::get<0>(r[1]), "/*/*");
  EXPECT_EQ(std::get<1>(r[1]), 4);
}

TEST(Shapes, FrequentYearsStayLiteral) {
  Counter c;
  for (int y : {2020, 2021})
    for (int i = 0; i < 10; ++i)
      c.add("https://e.com/news/" + std::to_string(y) + "/story-" + std::to_string(i));
  auto r = rows(c);
  ASSERT_EQ(r.size(), 2u);
  // Each year covers ten of the twenty sources, enough to stay as it is instead of turning into
  // {n}.
  EXPECT_EQ(std::get<0>(r[0]), "/news/2020/*");
  EXPECT_EQ(std::get<0>(r[1]), "/news/2021/*");
}

TEST(Shapes, RootSlashesQueriesAndFragments) {
  struct Case {
    std::vector<std::string> keys;
    std::string shape_of_last;
  };
  std::vector<std::string> docs;
  for (int i = 0; i < 4; ++i) docs.push_back("https://e.com/docs/g" + std::to_string(i) + "/");
  auto with = [&](std::string last) {
    auto k = docs;
    k.push_back(std::move(last));
    return k;
  };
  // A query leaves a question mark at the end of the shape, while its names and values are
  // dropped. A word without a scheme, such as list, is read as a path of one segment.
  const Case cases[] = {
      {{"https://e.com/"}, "/"},
      {{"https://e.com"}, "/"},
      {{"https://e.com/?a=1"}, "/?"},
      {with("https://e.com/docs/guide/"), "/docs/*/"},
      {with("https://e.com/docs/guide/?x=1"), "/docs/*/?"},
      {with("https://e.com/docs/guide/#top"), "/docs/*"},
      {{"list"}, "/*"},
      {{"https://e.com/Blog/%7Ex"}, "/*/*"},
  };
  for (const auto& c : cases) {
    Counter src;
    for (const auto& k : c.keys) src.add(k);
    std::string last = c.keys.back();
    src.add(last);  // the largest source, so its shape's example
    // Without this flag a case whose example never turns up would pass with nothing compared.
    bool found = false;
    for (const auto& s : shapes(src))
      if (s.example == last) {
        EXPECT_EQ(s.shape, c.shape_of_last) << last;
        found = true;
      }
    EXPECT_TRUE(found) << last;
  }
}

TEST(Shapes, ExampleIsTheLargestSourceFirstMet) {
  Counter tie;
  tie.add("https://e.com/a/1", 5);
  tie.add("https://e.com/a/2", 5);
  EXPECT_EQ(shapes(tie)[0].example, "https://e.com/a/1");
  Counter more;
  more.add("https://e.com/a/1", 5);
  more.add("https://e.com/a/2", 7);
  EXPECT_EQ(shapes(more)[0].example, "https://e.com/a/2");
  // The example comes from the source with 7, but the URLs are the sum of both, 5 + 7.
  EXPECT_EQ(shapes(more)[0].urls, 12);
}

TEST(Shapes, SegmentsCompareUnchanged) {
  Counter c;
  for (int i = 0; i < 3; ++i) c.add("https://e.com/Blog/p" + std::to_string(i));
  for (int i = 0; i < 3; ++i) c.add("https://e.com/blog/p" + std::to_string(i));
  auto r = rows(c);
  // Blog and blog differ only in case and hold three sources each; folding the case would leave
  // one row of six.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(std::get<0>(r[0]), "/Blog/*");
  EXPECT_EQ(std::get<0>(r[1]), "/blog/*");
}

}  // namespace
}  // namespace zelto::acct
