// The group's patterns, its notes for absent platforms, and the platforms
// of a crawl.
#include <gtest/gtest.h>

#include "site.h"

namespace zelto::checks::platforms_group {
namespace {

using testing::at;
using testing::recorded;
using testing::Site;
using testing::StoredPage;

// The theme path is this page's one trace of WordPress, so a case that uses it tests detection
// from the body alone.
constexpr const char* kWordPressHome =
    R"(<html><head><link rel="stylesheet" href="/wp-content/themes/t/style.css"></head>)"
    R"(<body></body></html>)";

TEST(Patterns, CollectionProductAllAndHostedShop) {
  // An empty group1 means that the group is not compared. It does not mean that the group must be
  // empty.
  struct Case {
    const Regex& rx;
    const char* subject;
    bool match;
    const char* group1;
  };
  // One language segment may come first: two letters, with or without a two-letter region. So /fr
  // and /EN-GB pass, while /fra, /zh-hant and /shop do not. The rows that end in /more or in a
  // further domain label check that nothing may follow the match, and "notmyshopify.com" that the
  // domain must begin at a label.
  const std::vector<Case> cases = {
      {COLL_PRODUCT, "/collections/summer/products/linen-shirt", true, "linen-shirt"},
      {COLL_PRODUCT, "/fr/collections/summer/products/linen-shirt/", true, "linen-shirt"},
      {COLL_PRODUCT, "/EN-GB/Collections/Summer/Products/Linen-Shirt", true, "Linen-Shirt"},
      {COLL_PRODUCT, "/products/linen-shirt", false, ""},
      {COLL_PRODUCT, "/collections/summer/products/linen-shirt/more", false, ""},
      {COLL_PRODUCT, "/shop/collections/summer/products/linen-shirt", false, ""},
      {COLL_PRODUCT, "/fra/collections/summer/products/linen-shirt", false, ""},
      {COLL_PRODUCT, "/zh-hant/collections/summer/products/linen-shirt", false, ""},
      {ALL, "/collections/all", true, ""},
      {ALL, "/collections/all/", true, ""},
      {ALL, "/en/collections/all", true, ""},
      {ALL, "/de-at/Collections/ALL", true, ""},
      {ALL, "/collections/all-products", false, ""},
      {ALL, "/collections/all/more", false, ""},
      {HOSTED_SHOP, "myshopify.com", true, ""},
      {HOSTED_SHOP, "harbour-goods.MyShopify.com", true, ""},
      {HOSTED_SHOP, "notmyshopify.com", false, ""},
      {HOSTED_SHOP, "shop.myshopify.com.evil.test", false, ""},
  };
  for (const auto& c : cases) {
    auto m = c.rx.search(c.subject);
    EXPECT_EQ(m.has_value(), c.match) << c.subject;
    if (m && *c.group1) {
      EXPECT_EQ(m->group(1), c.group1) << c.subject;
    }
  }
  // The IN-902 phrase is the hosted-shop domain's first label.
  EXPECT_EQ(EXPECT[3], (std::pair<std::string, std::string>{"IN-902", "myshopify"}));
}

// The stored link to ?replytocom=5 would matter to LI-901 on a WordPress site. Here it must change
// nothing: without a platform each check gives a note with zero counts and no findings, and only
// its needs text says why.
TEST(Notes, NoPlatformGivesEightNotesInTableOrder) {
  Site site("none");
  site.page({at("/")}).page({at("/a")}).link(at("/"), at("/a?replytocom=5"));
  auto results = site.results();
  std::vector<std::string> ids;
  for (const auto& [id, f] : results) {
    ids.push_back(id);
    EXPECT_TRUE(f.findings.empty());
    EXPECT_EQ(f.judged, 0);
    EXPECT_EQ(f.not_checkable, 0);
  }
  // The later lines index into results by position, so this order must hold before their texts
  // mean anything.
  EXPECT_EQ(ids, (std::vector<std::string>{"LI-900", "IN-900", "IN-901", "IN-902", "IN-903",
                                           "IN-904", "LI-901", "LI-902"}));
  // One index is taken for each platform: 0 is a Shopify check, 6 a WordPress check and 7 the
  // WooCommerce check.
  EXPECT_EQ(results[0].second.needs,
            "a Shopify site only (this crawl's home page does not name Shopify)");
  EXPECT_EQ(results[6].second.needs,
            "a WordPress site only (this crawl's home page does not name WordPress)");
  EXPECT_EQ(results[7].second.needs,
            "a WooCommerce site only (this crawl's home page does not name WooCommerce)");
}

// Both pages link to the same cart URL and two findings are expected, because findings are made
// per source page and not per target.
TEST(Notes, WooCommerceAloneDecidesOnlyItsOwnCheck) {
  Site site("woo-only");
  site.setting("platforms", recorded({"woocommerce"}))
      .page({at("/")})
      .page({at("/b")})
      .link(at("/"), at("/?add-to-cart=12"))
      .link(at("/b"), at("/?add-to-cart=12"));
  auto results = site.results();
  // Notes first, then the decided check.
  EXPECT_EQ(results.back().first, "LI-902");
  EXPECT_EQ(results.back().second.findings.size(), 2u);
  // The bound i + 1 leaves out the last result, which is the one decided check. The other results
  // must all be notes for the two absent platforms.
  for (std::size_t i = 0; i + 1 < results.size(); ++i) {
    EXPECT_TRUE(results[i].second.needs.starts_with("a Shopify site only") ||
                results[i].second.needs.starts_with("a WordPress site only"))
        << results[i].first;
  }
}

TEST(PlatformsOf, HomePageRecordedSettingAndFallbacks) {
  // An empty start is still written to the crawl, because it is a case of its own. An empty
  // platforms_setting or robots_txt means that the setting is not stored.
  struct Case {
    const char* what;
    std::string start;
    std::string platforms_setting;
    std::string robots_txt;
    std::vector<StoredPage> pages;
    std::set<std::string> want;
  };
  // In the fallback case /ab and /bb are equally short, and /ab is examined first although it was
  // stored second. It names Nuxt and the search ends there, so the WordPress traces of /bb and
  // /abc add nothing. The two robots.txt cases share the same header, which by itself names no
  // platform: the Disallow line decides the first, and the "unavailable:" prefix keeps the same
  // words from counting in the second.
  const std::vector<Case> cases = {
      {"only the final page of the start URL's redirect is examined",
       at("/"),
       "",
       "",
       {{.url = at("/"), .status = 301, .redirect_to = at("/home")},
        {.url = at("/home"), .html = "<p>plain</p>"},
        {.url = at("/a"), .html = kWordPressHome}},
       {}},
      {"the home page found through the redirect",
       at("/"),
       "",
       "",
       {{.url = at("/"), .status = 301, .redirect_to = at("/home")},
        {.url = at("/home"), .html = kWordPressHome}},
       {"wordpress"}},
      {"an empty start URL: the three shortest pages, shortest first",
       "",
       "",
       "",
       {{.url = at("/bb"), .html = kWordPressHome},
        {.url = at("/ab"), .html = "<script>/* /_nuxt/ */</script>"},
        {.url = at("/abc"), .html = kWordPressHome},
        {.url = at("/abcd"), .html = kWordPressHome}},
       {"nuxt"}},
      {"the fourth shortest page is never examined",
       "",
       "",
       "",
       {{.url = at("/a"), .html = "<p/>"},
        {.url = at("/b"), .html = "<p/>"},
        {.url = at("/c"), .html = "<p/>"},
        {.url = at("/long"), .html = kWordPressHome}},
       {}},
      {"recorded and found join",
       at("/"),
       recorded({"woocommerce"}),
       "",
       {{.url = at("/"), .html = kWordPressHome}},
       {"wordpress", "woocommerce"}},
      {"recorded alone", at("/"), recorded({"shopify"}), "", {{.url = at("/")}}, {"shopify"}},
      {"one element without a key empties the recorded set",
       at("/"),
       R"([{"key": "shopify"}, {"name": "Wix"}])",
       "",
       {{.url = at("/")}},
       {}},
      {"keys without objects count for nothing",
       at("/"),
       R"(["shopify"])",
       "",
       {{.url = at("/")}},
       {}},
      {"a key that is an object empties the set",
       at("/"),
       R"([{"key": {"k": 1}}])",
       "",
       {{.url = at("/")}},
       {}},
      {"robots.txt text reaches detection",
       at("/"),
       "",
       "User-agent: *\nDisallow: /wp-admin/\n",
       {{.url = at("/"), .headers = {{"X-Powered-By", "WP Engine"}}}},
       {"wordpress"}},
      {"an unavailable robots.txt gives no text",
       at("/"),
       "",
       "unavailable: timed out (Disallow: /wp-admin/)",
       {{.url = at("/"), .headers = {{"X-Powered-By", "WP Engine"}}}},
       {}},
  };
  for (const auto& c : cases) {
    Site site("of");
    // The Site constructor has already stored a start URL, so the empty one must be written over
    // it for the fallback to the shortest pages to come into play.
    site.setting("start", c.start);
    if (!c.platforms_setting.empty()) site.setting("platforms", c.platforms_setting);
    if (!c.robots_txt.empty()) site.setting("robots_txt", c.robots_txt);
    // All pages go in before crawl() is called below, since the crawl is opened once and then
    // kept.
    for (const auto& p : c.pages) site.page(p);
    EXPECT_EQ(platforms_of(site.crawl()), c.want) << c.what;
  }
}

// The marker "/_nuxt/" is 7 bytes long, and the two sites place it on either side of the limit.
TEST(PlatformsOf, OnlyTheFirstTwoMillionBytesOfABodyAreRead) {
  Site site("long");
  // Five bytes are left before the limit, so only "/_nux" of the first marker fits and the second
  // lies wholly beyond it.
  std::string body(2'000'000 - 5, ' ');
  site.page({.url = at("/"), .html = body + "/_nuxt/ and /_nuxt/"});
  EXPECT_TRUE(platforms_of(site.crawl()).empty());
  Site near("near");
  // With 7 bytes left the marker ends exactly on the last byte read, and is found.
  near.page({.url = at("/"), .html = std::string(2'000'000 - 7, ' ') + "/_nuxt/"});
  EXPECT_EQ(platforms_of(near.crawl()), std::set<std::string>{"nuxt"});
}

}  // namespace
}  // namespace zelto::checks::platforms_group
