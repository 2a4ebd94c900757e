// Detection on pages, headers, cookies, robots.txt and host names written
// from the platforms' own documentation.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/files.h"
#include "crawl/platforms/platforms.h"

namespace zelto::platforms {
namespace {

// The name is relative to fixtures/ under the directory that the build passes in as
// ZELTO_TEST_DATA, so these tests do not depend on the working directory.
std::string fixture(const std::string& name) {
  return read_file(std::string(ZELTO_TEST_DATA) + "/fixtures/" + name);
}

// Keeps the order of the hits, so comparing the result checks the ranking as well as the set of
// platforms found.
std::vector<std::string> keys(const Hits& hits) {
  std::vector<std::string> out;
  for (const auto& h : hits) out.push_back(h.key);
  return out;
}

// Pins the shape of the signature table. Adding, removing or reclassifying a marker has to be
// matched here, in the totals and in the count of its kind.
TEST(Signatures, TheTableHoldsSeventeenPlatformsAndSeventyMarkers) {
  std::vector<std::string> order;
  std::map<std::string, int> by_kind;
  int markers = 0, strong = 0;
  // Walks the compiled markers in table order. That order is behaviour, because it settles ties
  // between hits and sets the order in which markers are reported.
  for (const auto& [key, compiled] : _RX()) {
    order.emplace_back(key);
    for (const auto& m : compiled) {
      ++markers;
      // The comparison adds 1 for a marker of strength 'S' and 0 otherwise; with 47 of 70 strong,
      // 23 remain that are not.
      strong += m.strength == 'S';
      // "header" and "header=" are separate kinds: the first is matched on a header's name, the
      // second on the value of a named header.
      ++by_kind[std::string(m.kind)];
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"shopify", "woocommerce", "magento", "bigcommerce",
                                             "sfcc", "wordpress", "sitecore", "aem", "aem-eds",
                                             "drupal", "wix", "squarespace", "webflow", "hubspot",
                                             "nextjs", "nuxt", "gatsby"}));
  EXPECT_EQ(markers, 70);
  EXPECT_EQ(strong, 47);
  // The six counts add up to the 70 above. Comparing whole maps also fails on a kind that is not
  // listed, which a lookup of each expected kind would miss.
  EXPECT_EQ(by_kind, (std::map<std::string, int>{{"html", 40},
                                                 {"header", 10},
                                                 {"cookie", 7},
                                                 {"header=", 6},
                                                 {"robots", 6},
                                                 {"host", 1}}));
  ASSERT_EQ(platform_table().size(), 17u);
  // The layers are ordered numbers with COMMERCE at the top and FRAMEWORK at the bottom, and
  // ranking relies on comparing them.
  for (const auto& p : platform_table()) EXPECT_TRUE(p.layer >= FRAMEWORK && p.layer <= COMMERCE);
}

TEST(Detect, WordPressFromItsRestLinkHeaderGeneratorAssetsAndRobots) {
  Pairs headers = {{"Link", "<https://notes.test/wp-json/>; rel=\"https://api.w.org/\""},
                   {"Content-Type", "text/html; charset=UTF-8"}};
  Hits hits = detect(headers, fixture("wordpress.html"), fixture("wordpress-robots.txt"),
                     "https://notes.test/");
  // A fatal check, because the lines below index hits[0], which an empty list does not have.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].key, "wordpress");
  EXPECT_EQ(hits[0].layer, CMS);
  EXPECT_EQ(hits[0].markers,
            (std::vector<std::string>{"Link rel=https://api.w.org/ header", "/wp-content/ assets",
                                      "WordPress generator tag", "WordPress robots.txt rules"}));

  // The example order: strong ones in table order, then the weak one.
  Hits page = detect(Pairs{}, fixture("wordpress.html"), fixture("wordpress-robots.txt"));
  // Without the Link header its marker drops out, while the other three keep their relative order.
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].markers,
            (std::vector<std::string>{"/wp-content/ assets", "WordPress generator tag",
                                      "WordPress robots.txt rules"}));
}

// One page yields two hits, since a shop plugin and the system under it are both reported, with
// the shop first.
TEST(Detect, WooCommerceOnWordPressLeadsAndIsSaidSo) {
  Hits hits = detect(Pairs{}, fixture("woocommerce.html"), "", "https://goods.test/shop/");
  ASSERT_EQ(keys(hits), (std::vector<std::string>{"woocommerce", "wordpress"}));
  EXPECT_EQ(hits[0].layer, COMMERCE);  // the bonus ranks, it does not change the layer
  EXPECT_EQ(hits[1].layer, CMS);
  EXPECT_EQ(said(hits), "WooCommerce on WordPress");
  // Compares addresses, not contents: primary points into the caller's own list, so the pointer is
  // good only as long as that list lives and is not changed.
  EXPECT_EQ(primary(hits), &hits[0]);
}

TEST(Detect, ThresholdsAndRanking) {
  struct Case {
    const char* what;
    Pairs headers;
    // The rows below are filled by position, so an empty string stands for an input that is not
    // given and cannot be left out.
    std::string html, robots, url;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"nothing given", {}, "", "", "", {}},
      {"one weak Shopify marker", {}, "<script>Shopify.theme = {};</script>", "", "", {}},
      {"two weak Shopify markers",
       {{"Set-Cookie", "_shopify_y=abc; Path=/"}},
       "<script>Shopify.theme = {};</script>",
       "",
       "",
       {"shopify"}},
      {"one strong Shopify marker", {{"X-ShopId", "42"}}, "", "", "", {"shopify"}},
      {"Shopify with two markers before Next.js with four",
       {{"X-Powered-By", "Next.js"}, {"x-nextjs-cache", "HIT"}, {"X-Shopify-Stage", "production"}},
       "<script src=\"/_next/static/chunks/main.js\"></script><script id=\"__NEXT_DATA__\">"
       "</script><link href=\"//cdn.shopify.com/s/files/1/theme.css\">",
       "",
       "",
       {"shopify", "nextjs"}},
      {"BigCommerce with three markers before Shopify with two",
       {{"X-BC-Store-Version", "1"}, {"X-Shopify-Stage", "production"}},
       "<img src=\"https://cdn11.bigcommerce.com/s-abc123/images/a.png\">"
       "<link href=\"//cdn.shopify.com/x.css\">",
       "User-agent: *\nDisallow: /*_bc_fsnf=1\n",
       "",
       {"bigcommerce", "shopify"}},
      {"two CMS hits with equal counts keep table order",
       {},
       "<meta name=\"generator\" content=\"Drupal 10\"><link href=\"/wp-content/a.css\">",
       "",
       "",
       {"wordpress", "drupal"}},
      {"an Edge Delivery host alone", {}, "", "", "https://main--site--org.aem.live/", {"aem-eds"}},
      {"a relative URL never hits the host marker", {}, "", "", "/page.aem.live", {}},
      {"a robots rule on a later line, capital D, leading blanks, with a second weak marker",
       {{"X-Powered-By", "WP Engine"}},
       "",
       "User-agent: *\nAllow: /\n   Disallow: /wp-admin/\nDisallow: /?s=\n",
       "",
       {"wordpress"}},
      {"the same weak header without the robots rule",
       {{"X-Powered-By", "WP Engine"}},
       "",
       "User-agent: *\nDisallow: /wp-admin-old/\n",
       "",
       {}},
      {"Magento theme path with a small-letter locale",
       {},
       "<link href=\"/static/version1700000000/frontend/Magento/luma/en_us/css/styles.css\">",
       "",
       "",
       {"magento"}},
      {"Webflow generator with content first",
       {},
       "<meta content=\"Webflow\" name=\"generator\">",
       "",
       "",
       {"webflow"}},
      {"a WordPress generator with content first does not count",
       {},
       "<meta content=\"WordPress 6.4\" name=\"generator\">",
       "",
       "",
       {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keys(detect(c.headers, c.html, c.robots, c.url)), c.want) << c.what;
  }
}

// Uses Squarespace's server header and crumb cookie for most rows. The header alone reports
// nothing, so whether the platform appears shows whether the cookie was matched.
TEST(Detect, HeadersCookiesAndCaseAsEachMarkerKindReadsThem) {
  struct Case {
    const char* what;
    Pairs headers;
    // Three states matter. In the rows below, {} is an unset optional, so cookie names come from
    // the Set-Cookie headers; std::vector<std::string>{} is a list that is set but empty, so no
    // cookie can match; a filled list is used in place of the headers.
    std::optional<std::vector<std::string>> cookies;
    std::string key;  // "" when nothing is reported
    std::vector<std::string> markers;
  };
  const std::vector<Case> cases = {
      {"a header name in any case matches whole",
       {{"X-SHOPIFY-STAGE", "x"}},
       {},
       "shopify",
       {"x-shopify-* header"}},
      {"a Set-Cookie header never hits header markers",
       {{"Set-Cookie", "x-shopid=1"}},
       std::vector<std::string>{},
       "",
       {}},
      {"a value with blanks and capitals hits a header= prefix",
       {{"Server", "  Squarespace  "}, {"Set-Cookie", "CRUMB=abc"}},
       {},
       "squarespace",
       {"server: Squarespace header", "crumb cookie"}},
      {"a header= marker matches a value that only begins with the word",
       {{"server", "Squarespace-Frontend/1"}, {"Set-Cookie", "crumb=1"}},
       {},
       "squarespace",
       {"server: Squarespace header", "crumb cookie"}},
      {"a cookie name must match whole",
       {{"Server", "Squarespace"}, {"Set-Cookie", "crumbs=1"}},
       {},
       "",
       {}},
      {"an explicit empty cookie list turns the cookie markers off",
       {{"Server", "Squarespace"}, {"Set-Cookie", "crumb=1"}},
       std::vector<std::string>{},
       "",
       {}},
      {"a given cookie list replaces the Set-Cookie names",
       {{"Server", "Squarespace"}},
       std::vector<std::string>{"CRUMB"},
       "squarespace",
       {"server: Squarespace header", "crumb cookie"}},
      {"a marker that matches many headers counts once",
       {{"X-Wix-Request-Id", "1"}, {"X-Wix-Renderer-Server", "2"}},
       {},
       "wix",
       {"x-wix-request-id header"}},
  };
  for (const auto& c : cases) {
    // HTML, robots.txt and address are empty, so a hit can come only from headers or cookies.
    Hits hits = detect(c.headers, "", "", "", c.cookies);
    if (c.key.empty()) {
      EXPECT_TRUE(hits.empty()) << c.what;
      continue;
    }
    // Guards the indexing below. A failure here leaves the whole test, so later rows are not run.
    ASSERT_EQ(hits.size(), 1u) << c.what;
    EXPECT_EQ(hits[0].key, c.key) << c.what;
    EXPECT_EQ(hits[0].markers, c.markers) << c.what;
  }
}

// Each row must give exactly one platform, so these snippets also check that one platform's hosts
// do not set off another's markers.
TEST(Detect, TheHostBearingMarkersHitTheHostsEachPlatformDocuments) {
  struct Case {
    std::string html;
    std::string url;
    std::string key;
    // A marker has one label for all the hosts it accepts, so the label may name a different host
    // from the page: cdn.bigcommerce.com is reported as cdn11.bigcommerce.com assets, and
    // parastorage.com as wixstatic.com assets.
    std::string say;
  };
  // Put in front of both Webflow asset rows, so those pages carry the site attributes as well as
  // the asset host.
  const std::string webflow_page = R"(<html data-wf-site="65a1" data-wf-page="65a2">)";
  const std::vector<Case> cases = {
      {R"(<link href="//cdn.shopify.com/s/files/1/0/t/1/assets/base.css">)", "", "shopify",
       "cdn.shopify.com assets"},
      {R"(<img src="https://cdn11.bigcommerce.com/s-abc12/images/stencil/a.jpg">)", "",
       "bigcommerce", "cdn11.bigcommerce.com assets"},
      {R"(<img src="https://cdn.bigcommerce.com/s-x9/product.png">)", "", "bigcommerce",
       "cdn11.bigcommerce.com assets"},
      {R"(<link rel="https://api.w.org/" href="https://notes.test/wp-json/">)", "", "wordpress",
       "api.w.org link"},
      {R"(<img src="https://edge.sitecorecloud.io/harbour/media/a.jpg">)", "", "sitecore",
       "Sitecore Edge or Content Hub assets"},
      {R"(<img src="https://harbour.sitecorecontenthub.cloud/api/public/content/a">)", "",
       "sitecore", "Sitecore Edge or Content Hub assets"},
      {R"(<a href="https://main--site--harbour.hlx.page/">preview</a>)", "", "aem-eds",
       "links to its aem.page preview"},
      {"", "https://main--site--harbour.aem.page/", "aem-eds", "aem.page / aem.live host"},
      {R"(<img src="https://static.wixstatic.com/media/a.jpg">)", "", "wix",
       "wixstatic.com assets"},
      {R"(<script src="https://static.parastorage.com/services/a.js"></script>)", "", "wix",
       "wixstatic.com assets"},
      {R"(<meta name="generator" content="Wix.com Website Builder">)", "", "wix",
       "Wix generator tag"},
      {R"(<img src="https://images.squarespace-cdn.com/content/v1/a.jpg">)", "", "squarespace",
       "squarespace.com assets"},
      {R"(<script src="https://assets.squarespace.com/universal/scripts.js"></script>)", "",
       "squarespace", "squarespace.com assets"},
      {webflow_page + R"(<img src="https://cdn.prod.website-files.com/65a1/a.png">)", "", "webflow",
       "website-files.com assets"},
      {webflow_page + R"(<img src="https://uploads-ssl.webflow.com/65a1/a.png">)", "", "webflow",
       "website-files.com assets"},
      {R"(<img src="/hs-fs/hubfs/a.png"><script src="//js.hs-scripts.com/123.js"></script>)", "",
       "hubspot", "HubSpot tracking script"},
      {R"(<script src="https://js.hsforms.net/forms/v2.js"></script><link href="/_hcms/a.css">)",
       "", "hubspot", "HubSpot tracking script"},
  };
  for (const auto& c : cases) {
    Hits hits = detect(Pairs{}, c.html, "", c.url);
    ASSERT_EQ(hits.size(), 1u) << c.html << c.url;
    EXPECT_EQ(hits[0].key, c.key) << c.html;
    // Looks for the label among the markers instead of comparing the list, because a row may set
    // off further markers of the same platform.
    EXPECT_NE(std::find(hits[0].markers.begin(), hits[0].markers.end(), c.say),
              hits[0].markers.end())
        << c.html << c.url;
  }
  // A host that merely contains a platform's domain is not it.
  EXPECT_TRUE(detect(Pairs{}, R"(<img src="//cdn.shopify.com.evil.test/a.png">)").empty());
  EXPECT_TRUE(detect(Pairs{}, "", "", "https://harbour.aem.page.example.test/").empty());
}

TEST(Detect, OnlyTheFirstTwoMillionCharactersAreSearched) {
  // Two-byte characters: the cut counts characters, not bytes.
  std::string e_acute = "\xC3\xA9";
  // Builds a page of the given number of two-byte characters followed by the seven characters of
  // "/_nuxt/", which makes the marker end at character chars + 7.
  auto page = [&](std::size_t chars) {
    std::string text;
    text.reserve(chars * 2 + 8);
    for (std::size_t i = 0; i < chars; ++i) text += e_acute;
    return text + "/_nuxt/";
  };
  // HTML_CAP - 7 + 7 is exactly HTML_CAP, so the marker's last slash is the last character
  // searched. A cut at HTML_CAP bytes would fall about halfway through the filler and lose the
  // marker.
  EXPECT_EQ(keys(detect(Pairs{}, page(HTML_CAP - 7))), std::vector<std::string>{"nuxt"});
  // One character more pushes the closing slash past the cut, and "/_nuxt" without it is no match.
  EXPECT_TRUE(detect(Pairs{}, page(HTML_CAP - 6)).empty());
}

TEST(Detect, AnAddressThatCannotBeSplitReachesTheCaller) {
  // The bracket of the IPv6 host is never closed. detect lets the error through instead of
  // reporting no hits, so callers that pass unchecked addresses must handle it.
  EXPECT_THROW(detect(Pairs{}, "", "", "https://[::1/"), UrlSplitError);
  // User name, port, path and query are dropped and the host is put in small letters.
  EXPECT_EQ(url_host("https://User@Shop.Example.COM:8443/a?b"), "shop.example.com");
  // The brackets go but the colons inside them stay; only the :80 after the closing bracket is
  // taken as a port.
  EXPECT_EQ(url_host("http://[2001:db8::1]:80/"), "2001:db8::1");
  // An address without a host gives an empty string, not an error.
  EXPECT_EQ(url_host("/only/a/path"), "");
}

TEST(Detect, ASearchThatHitsTheMatchLimitCountsAsNotFound) {
  // Tag soup against a backtracking pattern: the search gives up, no hit,
  // no error.
  Regex soup(R"((?:<div[^>]*>\s*)*+x|(?:a|aa)+$)", Regex::IGNORECASE);
  // A run of 64 letters can be split into a and aa in a huge number of ways. The "!" added next
  // keeps $ from matching after the run, so the search would have to try them all.
  std::string subject(64, 'a');
  subject += "!";
  EXPECT_FALSE(found_in(soup, subject));
  // Shows that the false above came from the limit and not from an ordinary miss. It has to follow
  // the search, whose outcome it reports.
  EXPECT_TRUE(soup.limit_hit());
}

TEST(HeaderDetection, ReadsOnlyHeadersCookiesAndTheAddress) {
  Pairs headers = {{"X-Drupal-Cache", "HIT"}};
  Hits hits = detect_headers(headers, "https://site.test/");
  ASSERT_EQ(keys(hits), std::vector<std::string>{"drupal"});
  EXPECT_EQ(hits[0].markers, std::vector<std::string>{"X-Drupal-Cache header"});
  // A JSON null counts as no headers at all and gives no hits.
  EXPECT_TRUE(detect_headers(Json(nullptr)).empty());
  // The JSON form is an array of [name, value] pairs. The cookie's name is what precedes the "=",
  // and this one is enough for a hit by itself.
  Json cookie_only = Json::array({Json::array({"Set-Cookie", "dwsid=abc; Path=/"})});
  EXPECT_EQ(keys(detect_headers(cookie_only)), std::vector<std::string>{"sfcc"});
}

TEST(Sentence, NamesTheLeaderAndTheFirstLowerLayer) {
  // Uses the name as the key too and leaves the markers empty, since the sentence depends on names
  // and layers.
  auto hit = [](const char* name, int layer) { return Hit{name, name, layer, {}}; };
  struct Case {
    Hits found;
    std::string want;
  };
  // The first hit leads, and the next name is the first one on a strictly lower layer: Wix is
  // passed over because it shares layer 2 with WordPress. At most two names appear. The list is
  // taken as already ranked, so with Next.js in front of WordPress nothing lower follows and the
  // sentence is just "Next.js".
  const std::vector<Case> cases = {
      {{}, ""},
      {{hit("Shopify", 3)}, "Shopify"},
      {{hit("WooCommerce", 3), hit("WordPress", 2)}, "WooCommerce on WordPress"},
      {{hit("WordPress", 2), hit("Wix", 2), hit("Next.js", 1)}, "WordPress on Next.js"},
      {{hit("Shopify", 3), hit("WordPress", 2), hit("Next.js", 1)}, "Shopify on WordPress"},
      {{hit("Shopify", 3), hit("BigCommerce", 3)}, "Shopify"},
      {{hit("Next.js", 1), hit("WordPress", 2)}, "Next.js"},
  };
  for (const auto& c : cases) EXPECT_EQ(said(c.found), c.want);
  // With no hits there is nothing to point at, so callers must test for null before using the
  // result.
  EXPECT_EQ(primary({}), nullptr);
}

}  // namespace
}  // namespace zelto::platforms
