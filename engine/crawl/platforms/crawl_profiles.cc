// The crawl profile table and its resolution through "extends".
#include <algorithm>

#include "core/errors.h"
#include "platforms.h"

namespace zelto::platforms {

namespace {

// Patterns are written as raw strings: a backslash is one backslash.
const std::vector<Profile> kProfiles = {
    {.key = "shopify",
     .version = 1,
     .rps = 1.0,
     .extends = "",
     .sitemap_fallbacks = {},
     .exclude = {R"(/(?:cart|checkouts?|account|orders)(?:[/?#.]|$))",
                 R"(/services/|/cdn/wpm/|/\.well-known/|/recommendations/products)",
                 R"(/(?:products|collections|blogs)/[^?#]*\.(?:json|js|oembed|atom)(?:\?|$))",
                 R"([?&](?:preview_theme_id|preview_script_id|oseid|_pos|_sid|_ss)=)"},
     .strict = {R"([?&]sort_by=)", R"([?&]filter\.(?:v|p)\.)", R"(/collections/[^/?#]+/[^?#]*\+)",
                R"(/collections/(?:vendors|types)\?)", R"(/search(?:[/?#]|$))"}},
    {.key = "wordpress",
     .version = 1,
     .rps = std::nullopt,
     .extends = "",
     .sitemap_fallbacks = {"/wp-sitemap.xml"},
     .exclude = {R"(/wp-json(?:/|$)|[?&]rest_route=)", R"(/wp-admin/|/wp-login\.php|/xmlrpc\.php)",
                 R"(/(?:comments/)?feed/?(?:[?#]|$))", R"(/(?:trackback|embed)/?(?:[?#]|$))",
                 R"([?&]replytocom=)"},
     .strict = {}},
    {.key = "woocommerce",
     .version = 1,
     .rps = std::nullopt,
     .extends = "wordpress",
     .sitemap_fallbacks = {},
     .exclude = {R"([?&]add-to-cart=)", R"(/(?:cart|checkout|my-account)(?:[/?#]|$))",
                 R"([?&](?:wc-ajax|removed_item|undo_item)=)"},
     .strict = {R"([?&](?:orderby|min_price|max_price|rating_filter)=)",
                R"([?&](?:filter|query_type)_[a-z0-9_-]+=)"}},
};

// Longest "extends" chain the table may hold; a longer one is a loop.
constexpr int kMaxChain = 8;

// The pointer leads into kProfiles, which is constant, so it stays valid while the program runs.
// An unknown key gives nullptr, which the callers turn into false, a JSON null or an error.
const Profile* find_profile(std::string_view key) {
  auto it = std::find_if(kProfiles.begin(), kProfiles.end(),
                         [&](const Profile& p) { return p.key == key; });
  return it == kProfiles.end() ? nullptr : &*it;
}

// Appends the entries that the list does not hold yet, in their order.
void append_new(Json& list, const std::vector<std::string_view>& entries) {
  // Each entry is looked up in the list as it stands after the earlier additions, so a duplicate
  // within entries is dropped as well as one inherited from the parent.
  for (std::string_view entry : entries) {
    Json value = std::string(entry);
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
  }
}

// Has the three members resolve reads from a parent, so a profile that extends nothing goes
// through the same merge as one that does.
Json empty_base() {
  return Json{{"exclude", Json::array()}, {"sitemap_fallbacks", Json::array()}, {"rps", nullptr}};
}

// Resolves the parent first, by recursion, then lays this profile's own entries over the result.
// depth is 0 for the profile asked for and grows by one with each "extends" step.
Json resolve(const Profile& p, bool strict, int depth) {
  // Depths 0 to 8 pass and 9 throws, so a profile that extends itself ends in this message and not
  // in endless recursion.
  if (depth > kMaxChain) {
    throw Error("The platform profile \"" + std::string(p.key) +
                "\" extends a chain of profiles that comes back to itself; correct the "
                "profile table.");
  }
  Json base = empty_base();
  if (!p.extends.empty()) {
    const Profile* parent = find_profile(p.extends);
    if (!parent) {
      throw Error("The platform profile \"" + std::string(p.key) + "\" extends \"" +
                  std::string(p.extends) +
                  "\", which is not in the profile table; correct the "
                  "profile table.");
    }
    // Passing strict on puts the parent's strict patterns into base["exclude"] already, so only
    // this profile's own are added below.
    base = resolve(*parent, strict, depth + 1);
  }
  // Inherited patterns come first, then the profile's own, then its strict ones. For woocommerce
  // that is 5 from wordpress plus 3 of its own, and 2 more in strict mode: 8 or 10.
  Json exclude = Json::array();
  for (const Json& e : base["exclude"]) exclude.push_back(e);
  append_new(exclude, p.exclude);
  if (strict) append_new(exclude, p.strict);
  Json fallbacks = Json::array();
  for (const Json& e : base["sitemap_fallbacks"]) fallbacks.push_back(e);
  append_new(fallbacks, p.sitemap_fallbacks);

  Json rps = nullptr;
  // The lower of the two rates wins, whichever side it comes from: a parent at 2.0 and a child at
  // 0.5 give 0.5, and so does the reverse. A child can therefore tighten an inherited limit but
  // not lift it. Null and 0 both count as no limit and are passed over; if neither side has a
  // rate, rps stays null.
  for (const Json& candidate : {base["rps"], p.rps ? Json(*p.rps) : Json(nullptr)}) {
    if (!candidate.is_number() || candidate.get<double>() == 0) continue;
    if (rps.is_null() || candidate.get<double>() < rps.get<double>()) rps = candidate;
  }
  // The version is the profile's own; the one in the parent's record is not carried over.
  return Json{
      {"exclude", exclude}, {"sitemap_fallbacks", fallbacks}, {"rps", rps}, {"version", p.version}};
}

}  // namespace

const std::vector<Profile>& profile_table() {
  return kProfiles;
}

std::vector<std::string> profile_keys() {
  std::vector<std::string> keys;
  for (const Profile& p : kProfiles) keys.emplace_back(p.key);
  return keys;
}

bool has_profile(std::string_view key) {
  return find_profile(key) != nullptr;
}

// An unknown key comes back as a JSON null, not as an exception; the errors in resolve concern the
// table itself.
Json profile(std::string_view key, bool strict) {
  const Profile* p = find_profile(key);
  if (!p) return nullptr;
  return resolve(*p, strict, 0);
}

}  // namespace zelto::platforms
