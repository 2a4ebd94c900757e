// The group's registry and the patterns its rules share.
#include "crawl/platforms/platforms.h"
#include "platforms.h"

namespace zelto::checks::platforms_group {

namespace {

// The domain up to its first dot: "shop.example" would give "shop". Without a dot, find returns
// npos and substr keeps the whole string.
std::string hosted_shop_phrase() {
  std::string_view domain = zelto::platforms::hosts::HOSTED_SHOP;
  return std::string(domain.substr(0, domain.find('.')));
}

// Anchors the pattern at the start of a path and lets a locale come first, so
// "/fr/collections/all" matches as "/collections/all" does. Each tail brings its own "$".
std::string compiled(std::string_view tail) {
  return "^" + std::string(LOCALE) + std::string(tail);
}

}  // namespace

const Table EXPECT = {{"LI-900", "Collection"}, {"IN-900", "Variant"},
                      {"IN-901", "all"},        {"IN-902", hosted_shop_phrase()},
                      {"IN-903", "Attachment"}, {"IN-904", "Visibility"},
                      {"LI-901", "Reply"},      {"LI-902", "Add-to-Cart"}};

const Table SEVERITY = {{"LI-900", "review"}, {"IN-900", "fail"},  {"IN-901", "review"},
                        {"IN-902", "fail"},   {"IN-903", "fail"},  {"IN-904", "fail"},
                        {"LI-901", "review"}, {"LI-902", "review"}};

// run walks this list to give every id of an absent platform its note, so an id stored there for a
// platform must be listed here too.
const std::vector<std::pair<std::string, std::vector<std::string>>> FOR = {
    {"shopify", {"LI-900", "IN-900", "IN-901", "IN-902"}},
    {"wordpress", {"IN-903", "IN-904", "LI-901"}},
    {"woocommerce", {"LI-902"}}};

const std::vector<std::pair<std::string, std::string>> NAME = {
    {"shopify", "Shopify"}, {"wordpress", "WordPress"}, {"woocommerce", "WooCommerce"}};

// "/en-gb/collections/sale/products/mug/" gives the handle "mug". It stays group 1 because LOCALE
// has only non-capturing groups.
const Regex COLL_PRODUCT(compiled("/collections/[^/?#]+/products/([^/?#]+)/?$"), Regex::IGNORECASE);
const Regex ALL(compiled("/collections/all/?$"), Regex::IGNORECASE);
// The match must begin at the host's start or after a dot: for "shop.example", "a.shop.example"
// matches and "myshop.example" does not.
const Regex HOSTED_SHOP("(?:^|\\.)" + regex_escape(zelto::platforms::hosts::HOSTED_SHOP) + "$",
                        Regex::IGNORECASE);

}  // namespace zelto::checks::platforms_group
