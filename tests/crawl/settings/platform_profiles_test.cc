// Platform profiles: the resolved table, and applying and removing a
// profile on a property through its receipt.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "crawl/platforms/platforms.h"
#include "crawl/settings/settings.h"

namespace zelto::settings {
namespace {

// The order is part of the value, since the tests compare whole lists. The J in the raw string's
// delimiter is needed because some patterns end in a bracket followed by a quote, which would
// close a plain raw string.
const Json kWordpressExclude = loads(R"J([
  "/wp-json(?:/|$)|[?&]rest_route=",
  "/wp-admin/|/wp-login\\.php|/xmlrpc\\.php",
  "/(?:comments/)?feed/?(?:[?#]|$)",
  "/(?:trackback|embed)/?(?:[?#]|$)",
  "[?&]replytocom="])J");

TEST(PlatformProfiles, ResolvedTable) {
  struct Case {
    const char* key;
    bool strict;
    std::size_t excludes;
    // The fallbacks and the rate are compared as dumped text, which tells 1.0 from 1 and shows a
    // missing rate as null.
    const char* fallbacks;
    const char* rps;
  };
  // Strict adds 5 patterns for shopify (4 to 9) and 2 for woocommerce (8 to 10), but none for
  // wordpress. These counts have to change together with the profile table.
  const std::vector<Case> cases = {
      {"shopify", false, 4, "[]", "1.0"},
      {"shopify", true, 9, "[]", "1.0"},
      {"wordpress", false, 5, R"(["/wp-sitemap.xml"])", "null"},
      {"wordpress", true, 5, R"(["/wp-sitemap.xml"])", "null"},
      {"woocommerce", false, 8, R"(["/wp-sitemap.xml"])", "null"},
      {"woocommerce", true, 10, R"(["/wp-sitemap.xml"])", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.strict ? " strict" : ""));
    Json p = platforms::profile(c.key, c.strict);
    EXPECT_EQ(p.size(), 4u);
    EXPECT_EQ(p["exclude"].size(), c.excludes);
    EXPECT_EQ(dumps(p["sitemap_fallbacks"]), c.fallbacks);
    EXPECT_EQ(dumps(p["rps"]), c.rps);
    EXPECT_EQ(p["version"], 1);
  }
  Json woo = platforms::profile("woocommerce", true);
  // The woocommerce list begins with wordpress's five patterns in the same order, so a change to
  // the wordpress list must show up in both.
  EXPECT_EQ(Json(std::vector<Json>(woo["exclude"].begin(), woo["exclude"].begin() + 5)),
            kWordpressExclude);
  // Index 8 is the first place beyond the 8 patterns of the plain profile, just as index 4 is for
  // shopify's 4 below.
  EXPECT_EQ(woo["exclude"][8], "[?&](?:orderby|min_price|max_price|rating_filter)=");
  Json shop = platforms::profile("shopify", true);
  EXPECT_EQ(shop["exclude"][0], "/(?:cart|checkouts?|account|orders)(?:[/?#.]|$)");
  EXPECT_EQ(shop["exclude"][4], "[?&]sort_by=");
  // Looking up an unknown key gives null, whereas apply_profile throws for it.
  EXPECT_TRUE(platforms::profile("magento").is_null());
  EXPECT_TRUE(platforms::profile("").is_null());
  EXPECT_EQ(platforms::profile_keys(),
            (std::vector<std::string>{"shopify", "wordpress", "woocommerce"}));
  // Each pattern is checked in an array of its own. An empty list of problems means that it is
  // accepted as a regular expression.
  for (const Json& pattern : woo["exclude"]) {
    EXPECT_EQ(regex_problems(Json::array({pattern}), "p"), std::vector<std::string>{});
  }
}

TEST(ApplyProfile, UnknownKeyChangesNothing) {
  Json d = empty();
  // The message is checked as well as the type, so the exception is caught by hand. If nothing is
  // thrown, FAIL ends the test.
  try {
    apply_profile(d, "a.com", "magento");
    FAIL() << "applied a key that is not a profile";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "'magento' is not a platform profile (shopify, wordpress, woocommerce)");
  }
  EXPECT_EQ(d, empty());
}

TEST(ApplyProfile, CreatesAPropertyAndRemovalDeletesIt) {
  Json d = empty();
  Json change = apply_profile(d, "blog.com", "wordpress", false, "2025-03-04");
  EXPECT_EQ(change["exclude"], kWordpressExclude);
  EXPECT_EQ(dumps(change["sitemap_fallbacks"]), R"(["/wp-sitemap.xml"])");
  EXPECT_TRUE(change["rps"].is_null());
  // The same lists are expected twice: once as the property's working values, and once under
  // platform.added, the receipt from which removal later works.
  Json expected_property =
      Json{{"exclude", kWordpressExclude}, {"sitemap_fallbacks", Json::array({"/wp-sitemap.xml"})}};
  // The dumped texts are compared, so the key order counts. The empty "added" holds its place
  // between "applied" and "new_property" until the next statement fills it. new_property records
  // that applying the profile created the host.
  expected_property["platform"] = loads(R"({"name": "wordpress", "version": 1, "strict": false,
      "applied": "2025-03-04", "added": {}, "new_property": true})");
  expected_property["platform"]["added"] =
      Json{{"exclude", kWordpressExclude}, {"sitemap_fallbacks", Json::array({"/wp-sitemap.xml"})}};
  EXPECT_EQ(dumps(d["properties"]["blog.com"]), dumps(expected_property));
  EXPECT_EQ(validate(d), std::vector<std::string>{});

  Json removed = remove_profile(d, "blog.com");
  EXPECT_EQ(removed["exclude"], kWordpressExclude);
  EXPECT_TRUE(removed["rps"].is_null());
  // Because of new_property the whole host entry goes, and not just the lists.
  EXPECT_EQ(d, empty());
}

TEST(ApplyProfile, TodaysDateWhenNoneIsGiven) {
  Json d = empty();
  apply_profile(d, "a.com", "shopify");
  std::string applied = d["properties"]["a.com"]["platform"]["applied"];
  // The date depends on the day of the run, so only its shape is checked: ten characters with
  // dashes at 4 and 7, as in 2025-01-01.
  EXPECT_EQ(applied.size(), 10u);
  EXPECT_EQ(applied[4], '-');
  EXPECT_EQ(applied[7], '-');
}

TEST(ApplyProfile, EntriesAlreadyListedAreNeitherAddedNorRemoved) {
  Json d = empty();
  d["properties"]["blog.com"] =
      Json{{"exclude", kWordpressExclude}, {"sitemap_fallbacks", Json::array({"/own.xml"})}};
  Json change = apply_profile(d, "blog.com", "wordpress", false, "2025-01-01");
  EXPECT_EQ(change["exclude"], Json::array());
  Json& property = d["properties"]["blog.com"];
  // All five patterns were there already, so the receipt has no exclude list and removal has
  // nothing to take out of it. Listing them would make removal delete the user's own entries.
  EXPECT_FALSE(property["platform"]["added"].contains("exclude"));
  EXPECT_EQ(dumps(property["sitemap_fallbacks"]), R"(["/own.xml", "/wp-sitemap.xml"])");
  EXPECT_FALSE(property["platform"].contains("new_property"));

  // Only "/wp-sitemap.xml" was added, so only that goes and "/own.xml" stays.
  remove_profile(d, "blog.com");
  EXPECT_EQ(dumps(d["properties"]["blog.com"]),
            dumps(Json{{"exclude", kWordpressExclude},
                       {"sitemap_fallbacks", Json::array({"/own.xml"})}}));
}

TEST(ApplyProfile, LowersTheRateAndRemovalRestoresIt) {
  Json d = loads(
      R"({"exclude": [], "defaults": {"rps": 2.0}, "properties": {"shop.com": {"max_urls": 5}}})");
  Json change = apply_profile(d, "shop.com", "shopify", false, "2025-01-01");
  // The pair is the rate in force before and the new one. The 2.0 comes from the defaults, as the
  // property has no rate of its own.
  EXPECT_EQ(dumps(change["rps"]), "[2.0, 1.0]");
  EXPECT_EQ(d["properties"]["shop.com"]["rps"], 1.0);
  // "before" holds the property's own rate and not the inherited one. Null tells removal to delete
  // the key, so that the default of 2.0 applies again; writing 2.0 there would cut the property
  // off from later changes to the default.
  EXPECT_EQ(dumps(d["properties"]["shop.com"]["platform"]["rps"]),
            R"({"before": null, "set": 1.0})");

  Json removed = remove_profile(d, "shop.com");
  EXPECT_TRUE(removed["rps"].is_null());
  EXPECT_EQ(dumps(d["properties"]["shop.com"]), R"({"max_urls": 5})");

  // The second round starts from a rate of the property's own, so removal must write 2.5 back and
  // report it.
  d["properties"]["shop.com"]["rps"] = 2.5;
  change = apply_profile(d, "shop.com", "shopify", false, "2025-01-01");
  EXPECT_EQ(dumps(change["rps"]), "[2.5, 1.0]");
  removed = remove_profile(d, "shop.com");
  EXPECT_EQ(dumps(removed["rps"]), "2.5");
  EXPECT_EQ(d["properties"]["shop.com"]["rps"], 2.5);
}

TEST(ApplyProfile, RateAtOrBelowTheProfilesIsLeftAlone) {
  // 1.0 is the boundary: equal to the profile's rate, it isn't lowered, and the receipt then has
  // no rate to restore.
  for (const char* rate : {"1.0", "0.5"}) {
    SCOPED_TRACE(rate);
    Json d = loads(std::string(R"({"exclude": [], "defaults": {"rps": )") + rate +
                   R"(}, "properties": {}})");
    Json change = apply_profile(d, "shop.com", "shopify", false, "2025-01-01");
    EXPECT_TRUE(change["rps"].is_null());
    EXPECT_FALSE(d["properties"]["shop.com"].contains("rps"));
    EXPECT_FALSE(d["properties"]["shop.com"]["platform"].contains("rps"));
  }
}

TEST(ApplyProfile, RateRaisedByHandIsKeptOnRemoval) {
  Json d = empty();
  apply_profile(d, "shop.com", "shopify", false, "2025-01-01");
  // 2.0 is no longer the 1.0 that the shopify profile sets, so removal takes it for a later choice
  // and leaves it.
  d["properties"]["shop.com"]["rps"] = 2.0;
  Json removed = remove_profile(d, "shop.com");
  EXPECT_TRUE(removed["rps"].is_null());
  EXPECT_EQ(d["properties"]["shop.com"]["rps"], 2.0);
}

TEST(ApplyProfile, DryRunReportsWithoutChanging) {
  Json d = empty();
  // The document already holds another profile, so the dry run has to report the same change as a
  // real one that first takes back woocommerce's entries.
  apply_profile(d, "shop.com", "woocommerce", true, "2025-01-01");
  const Json before = d;
  Json copy = d;
  Json dry = apply_profile(d, "shop.com", "shopify", true, "2025-02-02", true);
  EXPECT_EQ(d, before);
  Json real = apply_profile(copy, "shop.com", "shopify", true, "2025-02-02");
  EXPECT_EQ(dry, real);
  // Shows that the real run did change its copy, without which two equal reports would prove
  // little.
  EXPECT_EQ(copy["properties"]["shop.com"]["platform"]["name"], "shopify");
}

TEST(ApplyProfile, SecondProfileOnACreatedPropertyLeavesItOnRemoval) {
  Json d = empty();
  apply_profile(d, "x.com", "wordpress", false, "2025-01-01");
  apply_profile(d, "x.com", "shopify", false, "2025-01-02");
  Json& property = d["properties"]["x.com"];
  // The first profile created x.com, but the second finds it already there, so the mark is gone.
  // Removal then leaves an empty property in place.
  EXPECT_FALSE(property["platform"].contains("new_property"));
  EXPECT_EQ(property["exclude"].size(), 4u) << "the first profile's entries were taken back first";
  EXPECT_FALSE(property.contains("sitemap_fallbacks"));
  remove_profile(d, "x.com");
  EXPECT_EQ(dumps(d["properties"]), R"({"x.com": {}})");
}

TEST(RemoveProfile, HostWithoutAReceiptChangesNothing) {
  Json d = loads(R"({"exclude": [], "defaults": {}, "properties": {"a.com": {"max_urls": 1}}})");
  const Json before = d;
  // One host exists without a receipt and the other doesn't exist. Both get the full report with
  // empty values, so a caller needn't test for missing keys.
  for (const char* host : {"a.com", "missing.com"}) {
    EXPECT_EQ(dumps(remove_profile(d, host)),
              R"({"exclude": [], "sitemap_fallbacks": [], "rps": null})");
  }
  EXPECT_EQ(d, before);
  // Indexing a Json object can create the key, so a document without "properties" shows whether
  // the lookup writes to it.
  Json bare = Json::object();
  remove_profile(bare, "a.com");
  EXPECT_EQ(bare, Json::object()) << "properties must not be created";
}

TEST(RemoveProfile, ReceiptOfAProfileThatNoLongerExists) {
  // Removal works from the receipt alone, so the profile need not be in the table. "gone" is taken
  // out, "never" is in the receipt but not in the list and so isn't reported, and "mine" was never
  // the profile's.
  Json d = loads(R"({"exclude": [], "defaults": {}, "properties": {"a.com": {
      "exclude": ["mine", "gone"], "platform": {"name": "oldcms", "version": 3,
      "added": {"exclude": ["gone", "never"]}}}}})");
  Json removed = remove_profile(d, "a.com");
  EXPECT_EQ(dumps(removed["exclude"]), R"(["gone"])");
  EXPECT_EQ(dumps(d["properties"]["a.com"]), R"({"exclude": ["mine"]})");
  EXPECT_TRUE(profile_update(d, "a.com").is_null());
}

TEST(ProfileUpdate, OnlyForANewerVersion) {
  Json d = empty();
  EXPECT_TRUE(profile_update(d, "a.com").is_null());
  apply_profile(d, "a.com", "wordpress", false, "2025-01-01");
  EXPECT_TRUE(profile_update(d, "a.com").is_null()) << "same version";
  // Version 0 is older than the table's 1, so an update is reported. Its lists are empty because
  // the property still has every entry, and that differs from the null that means no update.
  d["properties"]["a.com"]["platform"]["version"] = 0;
  EXPECT_EQ(dumps(profile_update(d, "a.com")), R"({"exclude": [], "sitemap_fallbacks": []})");
  // A receipt without a version also counts as older. With the first pattern erased, the report
  // names just that one as missing.
  d["properties"]["a.com"]["platform"].erase("version");
  d["properties"]["a.com"]["exclude"].erase(0);
  EXPECT_EQ(dumps(profile_update(d, "a.com")),
            R"({"exclude": ["/wp-json(?:/|$)|[?&]rest_route="], "sitemap_fallbacks": []})");
}

}  // namespace
}  // namespace zelto::settings
