// Site platforms. For now this holds the crawl profiles: for three
// platforms, the addresses a crawl leaves out, the sitemap paths it tries
// and the request rate it does not exceed, resolved through the profile
// each one extends into one flat record.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace zelto::platforms {

// One crawl profile as the table holds it.
struct Profile {
  std::string_view key;
  int version = 1;
  std::optional<double> rps;  // highest request rate; none sets no limit
  std::string_view extends;   // key of the profile taken over first, or empty
  std::vector<std::string_view> sitemap_fallbacks;
  std::vector<std::string_view> exclude;
  std::vector<std::string_view> strict;  // added to exclude in strict mode only
};

// The profile table in its fixed order: shopify, wordpress, woocommerce.
const std::vector<Profile>& profile_table();

// The keys of PROFILES in table order.
std::vector<std::string> profile_keys();

// True when key names a profile of the table.
bool has_profile(std::string_view key);

// The resolved profile of one key: a new object with exactly "exclude",
// "sitemap_fallbacks", "rps" (a number or null) and "version", merged over
// the profile it extends (resolved with the same strict value). Null when
// the key is not in the table.
Json profile(std::string_view key, bool strict = false);

}  // namespace zelto::platforms

#include <array>
#include <cstdint>

#include "core/http.h"
#include "core/regex.h"

namespace zelto::platforms {

// --- The signature table ----------------------------------------------------
//
// Layers rank the kinds of platform; a higher layer sorts first in a
// detection result. CMS and BUILDER share 2.
inline constexpr int COMMERCE = 3;
inline constexpr int CMS = 2;
inline constexpr int BUILDER = 2;
inline constexpr int FRAMEWORK = 1;

// One trace a platform leaves. kind is what the pattern reads:
//   "header"   each header name (lower case, Set-Cookie left out), whole
//   "header="  "name=value" (value trimmed and lower-cased), prefix
//   "cookie"   each cookie name (lower case), whole
//   "robots"   the robots.txt text, anywhere
//   "host"     the page URL's host (lower case), anywhere
//   "html"     the first HTML_CAP characters of the page, anywhere (also
//              any kind not listed above)
struct Marker {
  char strength;  // 'S' strong, 'W' weak
  std::string_view kind;
  std::string pattern;
  std::string say;
};

struct Platform {
  std::string_view key;
  std::string_view name;
  int layer;
  std::vector<Marker> markers;
};

// The 17 platforms in their fixed order (the order detection tries them and
// the order of tied results).
const std::vector<Platform>& platform_table();
const Platform* platform(std::string_view key);

// Platform key -> the key of the platform it is built on.
const std::vector<std::pair<std::string_view, std::string_view>>& built_on_table();

// One compiled marker: every pattern is compiled once, caseless.
struct CompiledMarker {
  char strength;
  std::string_view kind;
  Regex rx;
  std::string_view say;
};
// PLATFORMS compiled: the same order, one record per marker.
const std::vector<std::pair<std::string_view, std::vector<CompiledMarker>>>& _RX();

// Characters at the start of a page that "html" markers search.
inline constexpr std::size_t HTML_CAP = 2'000'000;

// The host names the table's patterns and texts carry, each from the
// platform's own documentation; the patterns are built from these (dots
// escaped), so this is the one place they are written.
namespace hosts {
inline constexpr std::string_view SHOPIFY_CDN = "cdn.shopify.com";
inline constexpr std::string_view HOSTED_SHOP = "myshopify.com";  // every store's own address
inline constexpr std::string_view BIGCOMMERCE_DOMAIN = "bigcommerce.com";  // cdn<N>.bigcommerce.com
inline constexpr std::string_view BIGCOMMERCE_CDN = "cdn11.bigcommerce.com";
inline constexpr std::string_view WP_REST_REL = "https://api.w.org/";  // REST API link relation
inline constexpr std::string_view WP_REST_HOST = "api.w.org";
inline constexpr std::string_view SITECORE_EDGE = "edge.sitecorecloud.io";
inline constexpr std::string_view SITECORE_CONTENT_HUB = "sitecorecontenthub.cloud";
// Edge Delivery: preview and live under the current name, then the former.
inline constexpr std::array<std::string_view, 4> EDGE_DELIVERY = {"aem.page", "aem.live",
                                                                  "hlx.page", "hlx.live"};
inline constexpr std::array<std::string_view, 2> WIX_STATIC = {"static.wixstatic.com",
                                                               "static.parastorage.com"};
inline constexpr std::string_view WIX_STATIC_DOMAIN = "wixstatic.com";
inline constexpr std::string_view WIX_GENERATOR = "Wix.com";
inline constexpr std::string_view SQUARESPACE = "squarespace.com";
inline constexpr std::string_view SQUARESPACE_CDN = "squarespace-cdn.com";
inline constexpr std::array<std::string_view, 3> SQUARESPACE_ASSETS = {"images", "static1",
                                                                       "assets"};
inline constexpr std::string_view WEBFLOW_ASSETS = "website-files.com";
inline constexpr std::array<std::string_view, 4> WEBFLOW = {
    "assets.website-files.com", "assets-global.website-files.com", "cdn.prod.website-files.com",
    "uploads-ssl.webflow.com"};
inline constexpr std::array<std::string_view, 2> HUBSPOT_SCRIPTS = {"js.hs-scripts.com",
                                                                    "js.hsforms.net"};
}  // namespace hosts

// --- Header pairs and cookie names ------------------------------------------
//
// Header pairs: (lower-cased name, value as received), every line in input
// order, repeated names kept. Four shapes are read: absent (Json null), a
// multi-valued collection (http::Headers), a dictionary (Json object, one
// value per name) and a sequence of pairs (Json array of two-element
// arrays, or a vector of pairs). A value that is a number becomes its
// decimal text. An element that is not exactly two parts fails the call.
using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs header_pairs(const Json& headers);
Pairs header_pairs(const http::Headers& headers);
Pairs header_pairs(const Pairs& headers);

// The names of the cookies the Set-Cookie lines set: the text before the
// first "=", trimmed and lower-cased, empty names left out, in order.
template <typename H>
std::vector<std::string> cookie_names(const H& headers);
std::vector<std::string> cookie_names_of(const Pairs& pairs);
template <typename H>
std::vector<std::string> cookie_names(const H& headers) {
  return cookie_names_of(header_pairs(headers));
}

// --- Detection --------------------------------------------------------------

struct Hit {
  std::string key;
  std::string name;
  int layer = 0;
  std::vector<std::string> markers;  // strong ones first, then weak, in table order
  bool operator==(const Hit&) const = default;
};
using Hits = std::vector<Hit>;

// {"key", "name", "layer", "markers"} in that order.
Json to_json(const Hit& hit);

// The platforms one fetch reveals, ranked: layer (plus one for a platform
// whose base in OVER was found too), then marker count, both descending,
// ties in table order. cookies, when given (even empty), replace the names
// read from the Set-Cookie headers. A URL whose host cannot be split
// throws UrlSplitError.
Hits detect(const Pairs& headers = {}, std::string_view html = {}, std::string_view robots = {},
            std::string_view url = {},
            const std::optional<std::vector<std::string>>& cookies = std::nullopt);
inline Hits detect(const Json& headers, std::string_view html = {}, std::string_view robots = {},
                   std::string_view url = {},
                   const std::optional<std::vector<std::string>>& cookies = std::nullopt) {
  return detect(header_pairs(headers), html, robots, url, cookies);
}
inline Hits detect(const http::Headers& headers, std::string_view html = {},
                   std::string_view robots = {}, std::string_view url = {},
                   const std::optional<std::vector<std::string>>& cookies = std::nullopt) {
  return detect(header_pairs(headers), html, robots, url, cookies);
}

// Detection from headers and the address alone.
template <typename H>
Hits detect_headers(const H& headers, std::string_view url = {}) {
  return detect(header_pairs(headers), {}, {}, url);
}

// The leading hit, or nullptr for an empty result.
const Hit* primary(const Hits& found);

// "Name", or "Name on Base" where Base is the first later hit of a lower
// layer; "" for an empty result.
std::string said(const Hits& found);

// The host of a URL as core's splitter reads it (core/url_split.h): lower
// case, without user information, port or IPv6 brackets; "" when the URL
// has no authority. Throws UrlSplitError for an authority whose brackets
// do not pair up or hold no IPv6 address.
class UrlSplitError : public Error {
 public:
  using Error::Error;
};
std::string url_host(std::string_view url);

// True when rx is found in subject. A search that gives up at the match
// limit (tag soup against a backtracking pattern) counts as not found.
bool found_in(const Regex& rx, std::string_view subject);

}  // namespace zelto::platforms
