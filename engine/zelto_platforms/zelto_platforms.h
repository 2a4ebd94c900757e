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
const std::vector<Profile>& PROFILES();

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
