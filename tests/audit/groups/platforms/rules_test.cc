// The Shopify, WordPress and WooCommerce rules on small stored crawls.
#include <gtest/gtest.h>

#include "site.h"

namespace zelto::checks::platforms_group {
namespace {

using testing::at;
using testing::recorded;
using testing::Site;
using testing::StoredPage;

std::vector<Finding> found(const Final& f) {
  return f.findings;
}

// The canonical and the hreflang links of a page are judged together and give one finding per
// page. The host decides: the hosted-shop domain inside a path, as on /path-only, does not count.
TEST(Shopify, HostedShopCanonicalAndHreflang) {
  // The host part is 30 characters long and the whole URL 180, so the evidence, cut at 120, keeps
  // 90 of the 150 x's.
  const std::string long_canon = "https://harbour.myshopify.com/" + std::string(150, 'x');
  Site site("in902");
  // On /both two hreflang links point to the hosted shop, but the evidence names only the first,
  // with the spaces around its href removed. On /caps the rel is matched in any case, and an
  // hreflang that is present but empty is enough.
  site.setting("platforms", recorded({"shopify"}))
      .page({.url = at("/")})
      .page({.url = at("/both"),
             .html = R"(<html><head>
<link rel="alternate" hreflang="fr" href="https://shop.test/fr/">
<link rel="alternate" hreflang="de" href=" https://harbour.myshopify.com/de/ ">
<link rel="alternate" hreflang="en" href="https://harbour.myshopify.com/en/">
</head><body></body></html>)",
             .canonical = "https://harbour.myshopify.com/both"})
      .page({.url = at("/long"), .canonical = long_canon})
      .page({.url = at("/caps"),
             .html = R"(<link rel="ALTERNATE" hreflang="" href="https://x.myshopify.com/c">)"})
      // A rel of two tokens holds alternate; a link without hreflang is none.
      .page({.url = at("/two-tokens"),
             .html =
                 R"(<link rel="alternate nofollow" hreflang="fr" href="https://x.myshopify.com/">)"
                 R"(<link rel="alternate" href="https://x.myshopify.com/">)"})
      .page({.url = at("/no-hreflang"),
             .html = R"(<link rel="alternate" href="https://x.myshopify.com/">)"})
      .page({.url = at("/path-only"), .canonical = "/collections/x.myshopify.com"});
  Final f = site.result("IN-902");
  EXPECT_EQ(f.needs, "raw HTML");
  EXPECT_EQ(f.judged, 7);
  // Findings come out in URL order and not in the order stored: /long was added before /caps but
  // follows it here.
  EXPECT_EQ(found(f), (std::vector<Finding>{
                          {at("/both"),
                           "canonical https://harbour.myshopify.com/both; hreflang "
                           "https://harbour.myshopify.com/de/"},
                          {at("/caps"), "hreflang https://x.myshopify.com/c"},
                          {at("/long"), "canonical " + long_canon.substr(0, 120)},
                          {at("/two-tokens"), "hreflang https://x.myshopify.com/"},
                      }));

  // A site served from the hosted-shop domain itself passes every page.
  Site hosted("in902-own");
  // The start setting makes the hosted-shop domain the site's own, so a canonical that would be a
  // finding on another site passes here.
  hosted.setting("start", "https://harbour.myshopify.com/")
      .setting("platforms", recorded({"shopify"}))
      .page(
          {.url = "https://harbour.myshopify.com/", .canonical = "https://harbour.myshopify.com/"});
  EXPECT_TRUE(hosted.result("IN-902").findings.empty());
}

// One crawl serves three checks. The parameter name is matched exactly, so VARIANT=3 and
// myvariant=4 are no variant URLs, while the collection paths are matched in any case.
TEST(Shopify, VariantsAllProductsAndCollectionPaths) {
  Site site("shopify");
  // The repeated links are deliberate: each stored link counts, so two to /collections/all give 2
  // and three to the /fr/ copy give 3. The link to another host must not count, although its path
  // would match.
  site.setting("platforms", recorded({"shopify"}))
      .page({.url = at("/")})
      .page({.url = at("/products/tea?variant=1"), .canonical = at("/products/tea?variant=1")})
      .page({.url = at("/products/tea?size=s&variant=2")})
      .page({.url = at("/products/tea?VARIANT=3")})
      .page({.url = at("/products/tea?myvariant=4")})
      .page({.url = at("/products/tea?variant=5"), .robots = "noindex"})
      .page({.url = at("/collections/all")})
      .page({.url = at("/EN/Collections/All/?page=2")})
      .page({.url = at("/collections/all-products")})
      .page({.url = at("/collections/summer/products/tea")})
      .link(at("/"), at("/collections/all"))
      .link(at("/"), at("/collections/all"))
      .link(at("/"), at("/EN/Collections/All/?page=2"))
      .link(at("/"), at("/collections/all-products"))
      .link(at("/"), at("/collections/summer/products/tea"))
      .link(at("/"), at("/fr/collections/summer/products/tea/"))
      .link(at("/"), at("/fr/collections/summer/products/tea/"))
      .link(at("/"), at("/fr/collections/summer/products/tea/"))
      .link(at("/"), "https://other.test/collections/summer/products/tea");
  Final variants = site.result("IN-900");
  EXPECT_EQ(variants.needs, "responses");
  EXPECT_EQ(variants.judged, 10);
  // The variant=5 page is missing because it is noindex, and a canonical that points to the
  // variant itself does not clear the page.
  EXPECT_EQ(found(variants),
            (std::vector<Finding>{
                {at("/products/tea?size=s&variant=2"),
                 "indexable variant URL: no canonical; Shopify themes canonicalize a variant to "
                 "its product"},
                {at("/products/tea?variant=1"),
                 "indexable variant URL: canonical to itself; Shopify themes canonicalize a "
                 "variant to its product"}}));

  Final all = site.result("IN-901");
  EXPECT_EQ(all.needs, "responses + links");
  // The query ?page=2 does not keep the page from matching. Capital E sorts before small c, so the
  // /EN/ page comes first although it has fewer links.
  EXPECT_EQ(found(all),
            (std::vector<Finding>{{at("/EN/Collections/All/?page=2"),
                                   "/collections/all is indexable and has 1 internal links"},
                                  {at("/collections/all"),
                                   "/collections/all is indexable and has 2 internal links"}}));

  Final coll = site.result("LI-900");
  EXPECT_EQ(coll.needs, "links");
  // Ten is the number of stored pages. The crawl has nine links, so the count is not one of links.
  EXPECT_EQ(coll.judged, 10);
  // The product path is named without its language prefix, so both copies lead to /products/tea.
  // The /fr/ target was never stored as a page, hence "not fetched" where the other says "no
  // canonical".
  EXPECT_EQ(found(coll),
            (std::vector<Finding>{
                {at("/collections/summer/products/tea"),
                 "1 internal links to a collection-path copy of /products/tea (no canonical)"},
                {at("/fr/collections/summer/products/tea/"),
                 "3 internal links to a collection-path copy of /products/tea (not fetched)"}}));
}

// A crawl with no links at all is told apart from a site whose links are in order: the link checks
// must say that they could not judge, not that they passed.
TEST(Shopify, ACrawlWithoutLinksLeavesTheLinkChecksNotChecked) {
  Site site("no-links");
  site.setting("platforms", recorded({"shopify", "wordpress"}))
      .page({.url = at("/")})
      .page({.url = at("/collections/all")});
  Final coll = site.result("LI-900");
  EXPECT_TRUE(coll.findings.empty());
  EXPECT_EQ(coll.judged, 0);
  EXPECT_GT(coll.not_checkable, 0);
  Final reply = site.result("LI-901");
  // The values are the findings, the judged count, the count not checkable and the needs text.
  // Both stored pages move to not checkable, and the needs text gains the reason.
  EXPECT_EQ(reply, (Final{{}, 0, 2, "links (no links in this crawl)"}));
  // IN-901 judges by the counts it has, links or not.
  EXPECT_EQ(site.result("IN-901"), (Final{{}, 2, 0, "responses + links", {}, true}));
}

// Either sign marks an attachment page: an attachment_id parameter with a number, or the word
// attachment in the body's class list. So x7 as the value, xattachment_id as the name and the
// class single-attachment are all near misses.
TEST(WordPress, AttachmentPages) {
  Site site("in903");
  site.setting("platforms", recorded({"wordpress"}))
      .page({.url = at("/")})
      .page({.url = at("/img/"), .html = R"(<body class="attachment single">)"})
      .page({.url = at("/?attachment_id=12"), .html = R"(<body class="attachment">)"})
      .page({.url = at("/?p=1&attachment_id=7")})
      .page({.url = at("/?attachment_id=x7")})
      .page({.url = at("/?xattachment_id=7")})
      .page({.url = at("/single/"), .html = R"(<body class="single-attachment">)"})
      .page({.url = at("/hidden/"), .html = R"(<body class="attachment">)", .robots = "noindex"});
  Final f = site.result("IN-903");
  EXPECT_EQ(f.needs, "raw HTML");
  EXPECT_EQ(found(f),
            (std::vector<Finding>{
                {at("/?attachment_id=12"),
                 "attachment page (an image's own page) is indexable: body class attachment"},
                {at("/?p=1&attachment_id=7"), "attachment page (an image's own page) is indexable"},
                {at("/img/"),
                 "attachment page (an image's own page) is indexable: body class attachment"}}));
}

// Links are counted for the page that holds them, so one reply URL linked from two pages counts
// once for each. The value abc and the name in capitals do not match.
TEST(Links, ReplyAndAddToCartCountsPerSourcePage) {
  Site site("linking");
  site.setting("platforms", recorded({"wordpress", "woocommerce"}))
      .page({.url = at("/")})
      .page({.url = at("/post/")})
      .link(at("/post/"), at("/post/?replytocom=1#respond"))
      .link(at("/post/"), at("/post/?replytocom=2#respond"))
      .link(at("/"), at("/post/?replytocom=1#respond"))
      .link(at("/feed.xml"), at("/post/?replytocom=3"))  // not an HTML page of the crawl
      .link(at("/"), at("/post/?replytocom=abc"))
      .link(at("/"), at("/post/?REPLYTOCOM=4"))
      .link(at("/"), "https://elsewhere.test/?add-to-cart=9")
      .link(at("/"), at("/shop/?add-to-cart=-1"));
  // The feed's link adds neither a finding nor a judged page: the 2 are the home page and /post/.
  // The evidence also switches between "1 link" and "2 links".
  EXPECT_EQ(
      site.result("LI-901"),
      (Final{{{at("/"), "1 link to ?replytocom= URLs (a copy of the post per comment)"},
              {at("/post/"), "2 links to ?replytocom= URLs (a copy of the post per comment)"}},
             2,
             0,
             "links"}));
  // The home page has two add-to-cart links, and just one of them counts.
  EXPECT_EQ(
      site.result("LI-902"),
      (Final{{{at("/"), "1 link to ?add-to-cart= URLs (actions, not pages)"}}, 2, 0, "links"}));
}

}  // namespace
}  // namespace zelto::checks::platforms_group
