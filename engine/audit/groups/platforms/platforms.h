// The platform check group: eight checks for Shopify, WordPress and
// WooCommerce sites, decided only when the crawl shows the platform.
//
//   LI-900 IN-900 IN-901 IN-902   shopify
//   IN-903 IN-904 LI-901          wordpress
//   LI-902                        woocommerce
//
// A check of a platform the crawl does not show holds a note and nothing
// judged.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audit/base/checks_base.h"
#include "core/regex.h"

namespace zelto::checks::platforms_group {

extern const Table EXPECT;
extern const Table SEVERITY;
// Platform key -> the ids that apply only to it, in note order.
extern const std::vector<std::pair<std::string, std::vector<std::string>>> FOR;
extern const std::vector<std::pair<std::string, std::string>> NAME;

// An optional locale prefix of a path ("/fr", "/en-gb").
inline constexpr std::string_view LOCALE = "(?:/[a-z]{2}(?:-[a-z]{2})?)?";
// A product reached through a collection path; group 1 is the handle.
extern const Regex COLL_PRODUCT;
// The all-products collection.
extern const Regex ALL;
// The hosted-shop domain itself or any host under it.
extern const Regex HOSTED_SHOP;

// The platform keys of a crawl: those it recorded while it ran, joined with
// those detection finds now on its home page (or, when the home page is not
// an HTML page of the crawl, on the first of its three shortest HTML pages
// that shows any).
std::set<std::string> platforms_of(Crawl& c);

Results run(Crawl& c);

// The per-page and per-link rules, over the values run fixes.
struct Rules {
  Crawl& c;
  std::string own;  // the start URL's host, lower case; "" when none

  Answer in902(const std::string& u, const Doc* d) const;
  Answer in903(const std::string& u, const Doc* d) const;
  Finding li900(const std::string& d) const;
  Final linking(const Regex& rx, const std::string& say) const;
};

}  // namespace zelto::checks::platforms_group
