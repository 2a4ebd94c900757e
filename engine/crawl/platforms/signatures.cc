// The platform signature table and its compiled form. The host names in
// its patterns and texts come from hosts:: (platforms.h).
#include "platforms.h"

namespace zelto::platforms {

namespace {

namespace h = hosts;

// Makes a host name match literally. Unescaped, the dots in "cdn.shopify.com" would stand for any
// character and "cdn-shopify.com" would match too.
std::string esc(std::string_view host) {
  return regex_escape(host);
}

// "(?:a\.b|c\.d)": any of the names, dots escaped.
template <typename List>
std::string any_of(const List& names) {
  // The group keeps the "|" inside when the result is joined to other text. For WIX_STATIC it is
  // (?:static\.wixstatic\.com|static\.parastorage\.com), so "//" before it and "/" after it apply
  // to both hosts; without the group the pattern would split into "//first" or "second/". The list
  // must not be empty, since an empty group matches at any place.
  std::string out = "(?:";
  // The separator goes in front of every name but the first. esc returns a std::string, which is
  // what makes the + after the bare literal a string join.
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? "|" : "") + esc(names[i]);
  return out + ")";
}

// Turns a host constant into a std::string so that + can join it to the literals around it in the
// marker texts below.
std::string s(std::string_view text) {
  return std::string(text);
}

// A generator meta tag naming the platform, name attribute first.
#define GENERATOR(brand) R"(<meta[^>]+name=["']generator["'][^>]+content=["'])" brand

// Order matters twice: detect tries the platforms in this order and leaves ties in it, and the
// markers of a hit are listed as they stand here. Patterns of kind "header" and "cookie" must
// cover the whole name, hence the trailing .* where only a prefix is fixed. Robots patterns that
// begin with ^ need (?m), or they would test just the start of the file. Changing a marker from
// 'W' to 'S' makes it sufficient alone. A key must be unique, because platform() returns the first
// entry that has it.
const std::vector<Platform> kPlatforms = {
    {"shopify",
     "Shopify",
     COMMERCE,
     {{'S', "header=", R"(powered-by=shopify)", "powered-by: Shopify header"},
      {'S', "header", R"(x-shopify-.*|shopify-.*|x-shopid)", "x-shopify-* header"},
      {'W', "cookie", R"(_shopify_(?:essential|y|s|analytics|marketing|cmp)|_shopify_.*)",
       "_shopify cookie"},
      {'S', "robots",
       R"((?m)^\s*disallow:\s*/(?:\*/)?cdn/wpm/|^\s*disallow:\s*/(?:\*/)?\.well-known/shopify/monorail)",
       "Shopify robots.txt rules"},
      {'S', "html", "//" + esc(h::SHOPIFY_CDN) + R"(/|/cdn/shop/(?:t|files|products)/)",
       s(h::SHOPIFY_CDN) + " assets"},
      {'W', "html", R"(\bShopify\.theme\b|\bShopify\.shop\s*=)", "Shopify.theme script"}}},
    {"woocommerce",
     "WooCommerce",
     COMMERCE,
     {{'S', "html", GENERATOR("WooCommerce"), "WooCommerce generator tag"},
      {'S', "html", R"(/wp-content/plugins/woocommerce/)", "WooCommerce plugin assets"},
      {'W', "html", R"(\bwoocommerce-no-js\b|\bclass=["'][^"']*\bwoocommerce\b)",
       "woocommerce class"},
      {'W', "cookie", R"(woocommerce_.*|wp_woocommerce_session_.*)", "woocommerce cookie"}}},
    {"magento",
     "Magento / Adobe Commerce",
     COMMERCE,
     {{'S', "header", R"(x-magento-.*)", "X-Magento-* header"},
      {'W', "cookie", R"(mage-cache-.*|private_content_version|form_key|x-magento-vary)",
       "Magento cookie"},
      {'S', "html",
       R"(/static/(?:version\d+/)?frontend/[A-Za-z0-9_]+/[A-Za-z0-9_-]+/[a-z]{2}_[A-Z]{2}/)",
       "/static/frontend/ theme assets"},
      {'S', "html", R"(text/x-magento-init|data-mage-init)", "x-magento-init script"},
      {'W', "robots", R"((?m)^\s*disallow:\s*/catalogsearch/)", "Magento robots.txt rules"}}},
    {"bigcommerce",
     "BigCommerce",
     COMMERCE,
     {{'S', "header", R"(x-bc-.*)", "x-bc-* header"},
      {'S', "cookie", R"(shop_session_token)", "SHOP_SESSION_TOKEN cookie"},
      {'S', "robots", R"(_bc_fsnf)", "BigCommerce robots.txt rules"},
      {'S', "html", R"(//cdn\d*\.)" + esc(h::BIGCOMMERCE_DOMAIN) + "/s-[a-z0-9]+/",
       s(h::BIGCOMMERCE_CDN) + " assets"}}},
    {"sfcc",
     "Salesforce Commerce Cloud",
     COMMERCE,
     {{'S', "cookie", R"(dwsid|dwanonymous_.*|dwac_.*)", "dwsid cookie"},
      {'S', "header", R"(x-sf-cc-.*|x-dwsid-samesite)", "x-sf-cc-* header"},
      {'S', "html", R"(/on/demandware\.(?:static|store)/|/dw/image/v2/)", "demandware paths"},
      {'W', "robots", R"((?m)^\s*disallow:.*(?:prefn\d|pmin|pmax))", "SFCC refinement rules"}}},
    {"wordpress",
     "WordPress",
     CMS,
     {{'S', "header=", R"(link=.*rel="?)" + esc(h::WP_REST_REL),
       "Link rel=" + s(h::WP_REST_REL) + " header"},
      {'S', "html", R"(<link[^>]+rel=["'])" + esc(h::WP_REST_REL) + R"(["'])",
       s(h::WP_REST_HOST) + " link"},
      {'S', "html", R"(/wp-(?:content|includes)/)", "/wp-content/ assets"},
      {'S', "html", GENERATOR("WordPress"), "WordPress generator tag"},
      {'W', "header=", R"(x-powered-by=wordpress.*|x-powered-by=wp engine)", "x-powered-by header"},
      {'W', "robots", R"((?m)^\s*disallow:\s*/wp-admin/)", "WordPress robots.txt rules"}}},
    {"sitecore",
     "Sitecore",
     CMS,
     {{'S', "html", R"(["'(=\s](?:https?://[^"'\s]+)?/-/media/|["'=]~/media/)", "/-/media/ assets"},
      {'W', "cookie", R"(sc_analytics_global_cookie|sxa_site|sc_.*)", "Sitecore cookie"},
      {'W', "html", R"(/sitecore/(?:shell|content|api)/|\bsc_(?:lang|site|itemid)=)",
       "/sitecore/ paths"},
      {'W', "html", R"(/layouts/system/|\bsxa\b|data-sc-)", "SXA markup"},
      {'S', "header", R"(x-sc-(?:locale|rewrite|site|redirect))", "x-sc-* header"},
      {'S', "html",
       "//" + esc(h::SITECORE_EDGE) + R"(/|\.)" + esc(h::SITECORE_CONTENT_HUB) + "/|/-/jssmedia/",
       "Sitecore Edge or Content Hub assets"}}},
    {"aem",
     "Adobe Experience Manager",
     CMS,
     {{'S', "html", R"(/etc\.clientlibs/)", "/etc.clientlibs/ assets"},
      {'W', "html", R"(/content/dam/)", "/content/dam/ assets"},
      {'W', "html", R"(\bdata-cmp-[a-z]+|\bcmp-[a-z]+__)", "AEM core components"},
      {'W', "header", R"(dispatcher|x-dispatcher)", "Dispatcher header"}}},
    {"aem-eds",
     "AEM Edge Delivery",
     CMS,
     {{'S', "host",
       R"(\.)" + esc(h::EDGE_DELIVERY[0]) + R"($|\.)" + esc(h::EDGE_DELIVERY[1]) + R"($|\.)" +
           esc(h::EDGE_DELIVERY[2]) + R"($|\.)" + esc(h::EDGE_DELIVERY[3]) + "$",
       s(h::EDGE_DELIVERY[0]) + " / " + s(h::EDGE_DELIVERY[1]) + " host"},
      {'S', "html", R"(/scripts/aem\.js|/scripts/lib-franklin\.js)", "aem.js script"},
      {'S', "html", R"(//main--[a-z0-9-]+--[a-z0-9-]+\.)" + any_of(h::EDGE_DELIVERY) + "/",
       "links to its " + s(h::EDGE_DELIVERY[0]) + " preview"}}},
    {"drupal",
     "Drupal",
     CMS,
     {{'S', "header=", R"(x-generator=drupal.*)", "X-Generator: Drupal header"},
      {'S', "header", R"(x-drupal-(?:cache|dynamic-cache))", "X-Drupal-Cache header"},
      {'S', "html", GENERATOR("Drupal"), "Drupal generator tag"},
      {'S', "html", R"(\bdata-drupal-[a-z-]+|\bdrupalSettings\b|drupal-settings-json)",
       "drupalSettings"},
      {'W', "html", R"(/sites/(?:default|[a-z0-9.-]+)/files/)", "/sites/default/files/ assets"},
      {'W', "robots", R"((?m)^\s*disallow:\s*/(?:index\.php/)?filter/tips)",
       "Drupal robots.txt rules"}}},
    {"wix",
     "Wix",
     BUILDER,
     {{'S', "header", R"(x-wix-request-id|x-wix-.*)", "x-wix-request-id header"},
      {'S', "html", "//" + any_of(h::WIX_STATIC) + "/", s(h::WIX_STATIC_DOMAIN) + " assets"},
      {'S', "html", GENERATOR("") + esc(h::WIX_GENERATOR), "Wix generator tag"}}},
    {"squarespace",
     "Squarespace",
     BUILDER,
     {{'S', "html",
       "//" + any_of(h::SQUARESPACE_ASSETS) + R"(\.)" +
           any_of(std::array<std::string_view, 2>{h::SQUARESPACE, h::SQUARESPACE_CDN}) + "/",
       s(h::SQUARESPACE) + " assets"},
      {'S', "html", R"(<!--\s*This is Squarespace\.\s*-->|Static\.SQUARESPACE_CONTEXT)",
       "Squarespace comment"},
      {'W', "header=", R"(server=squarespace)", "server: Squarespace header"},
      {'W', "cookie", R"(crumb)", "crumb cookie"}}},
    {"webflow",
     "Webflow",
     BUILDER,
     {{'S', "html", R"(<html[^>]+data-wf-(?:site|page)=)", "data-wf-site attribute"},
      {'S', "html",
       R"(<meta[^>]+content=["']Webflow["'][^>]+name=["']generator|)" GENERATOR("Webflow"),
       "Webflow generator tag"},
      {'W', "html", "//" + any_of(h::WEBFLOW) + "/", s(h::WEBFLOW_ASSETS) + " assets"}}},
    {"hubspot",
     "HubSpot CMS",
     BUILDER,
     {{'S', "header", R"(x-hs-cache-config|x-hs-prerendered|x-hs-hub-id|x-hs-content-id)",
       "x-hs-* header"},
      {'S', "html", R"(/hs-fs/hubfs/|/_hcms/|)" GENERATOR("HubSpot"), "/hs-fs/hubfs/ assets"},
      {'W', "html", "//" + any_of(h::HUBSPOT_SCRIPTS) + "/", "HubSpot tracking script"}}},
    {"nextjs",
     "Next.js",
     FRAMEWORK,
     {{'S', "header=", R"(x-powered-by=next\.js)", "x-powered-by: Next.js header"},
      {'W', "header", R"(x-nextjs-.*)", "x-nextjs-* header"},
      {'S', "html", R"(/_next/static/)", "/_next/static/ assets"},
      {'S', "html", R"(id=["']__NEXT_DATA__["']|self\.__next_f\.push\()", "__NEXT_DATA__"}}},
    {"nuxt",
     "Nuxt",
     FRAMEWORK,
     {{'S', "html", R"(/_nuxt/)", "/_nuxt/ assets"},
      {'S', "html", R"(id=["']__NUXT_DATA__["']|window\.__NUXT__|<div id=["']__nuxt["'])",
       "__NUXT__ data"}}},
    {"gatsby",
     "Gatsby",
     FRAMEWORK,
     {{'S', "html", R"(id=["']___gatsby["'])", "___gatsby root"},
      {'S', "html", GENERATOR("Gatsby"), "Gatsby generator tag"},
      {'W', "html", R"(/page-data/(?:app-data|[^"']*page-data)\.json)", "page-data.json"}}},
};

#undef GENERATOR

// Each row is a platform and the one it is built on, spelled as the keys in kPlatforms; a misspelt
// key would simply never match. over_bonus lifts the first by one layer when the second was found
// too. The "extends" links of the crawl profiles are a separate table, so a row added here changes
// the ranking of hits but not which addresses a crawl leaves out.
const std::vector<std::pair<std::string_view, std::string_view>> kOver = {
    {"woocommerce", "wordpress"}};

// Only the patterns become new objects. The key, kind and say of a compiled record are views of
// what kPlatforms holds, which works because that table is constant and lives as long as the
// program.
std::vector<std::pair<std::string_view, std::vector<CompiledMarker>>> compile_all() {
  std::vector<std::pair<std::string_view, std::vector<CompiledMarker>>> out;
  for (const Platform& p : kPlatforms) {
    std::vector<CompiledMarker> markers;
    // The loop must go by reference: with a copy of each marker, the say view stored below would
    // point into a string destroyed at the end of the step.
    for (const Marker& m : p.markers) {
      // Ignoring case lets a "wordpress" generator tag match the pattern's "WordPress", as page
      // text is searched as received. It also widens classes: [a-z]{2}_[A-Z]{2} in the Magento
      // asset pattern accepts "en_us" as well as "en_US".
      markers.push_back({m.strength, m.kind, Regex(m.pattern, Regex::IGNORECASE), m.say});
    }
    // Moving the vector leaves the views intact, since they point into kPlatforms and not into the
    // records being moved.
    out.emplace_back(p.key, std::move(markers));
  }
  return out;
}

}  // namespace

// Hands out the table itself, not a copy, so pointers to its entries stay valid after the call.
const std::vector<Platform>& platform_table() {
  return kPlatforms;
}

// Keys are compared exactly, including case: "shopify" is found, "Shopify" gives nullptr. A caller
// with a key from elsewhere has to test the result.
const Platform* platform(std::string_view key) {
  for (const Platform& p : kPlatforms) {
    if (p.key == key) return &p;
  }
  return nullptr;
}

// The rows are read in full by over_bonus for each comparison of the sort in detect, which is
// cheap while the table stays this short.
const std::vector<std::pair<std::string_view, std::string_view>>& built_on_table() {
  return kOver;
}

const std::vector<std::pair<std::string_view, std::vector<CompiledMarker>>>& _RX() {
  // The patterns are compiled on the first call and kept, so that call bears the whole cost and
  // later ones return the same object. The language runs the initialiser of a local static once
  // even if several threads arrive together; the others wait. compile_all reads kPlatforms, so the
  // first call has to come after this file's tables are built, as any call made from main onwards
  // does.
  static const auto compiled = compile_all();
  return compiled;
}

}  // namespace zelto::platforms
