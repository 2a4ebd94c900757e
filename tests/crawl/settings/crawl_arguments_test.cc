// Crawl job arguments from a property's settings, and the run log notes.
#include <gtest/gtest.h>

#include "crawl/settings/settings.h"

namespace zelto::settings {
namespace {

using Args = std::vector<std::string>;

const char* kUrl = "https://acme.com/";

Args with_url(Args rest) {
  rest.insert(rest.begin(), kUrl);
  return rest;
}

TEST(BridgeArgs, Examples) {
  struct Case {
    const char* name;
    const char* settings;
    Args args;  // after the start URL
  };
  const std::vector<Case> cases = {
      {"empty settings", "{}", {"--rps", "3.0", "--max", "0", "--agent", "zeltobot"}},
      {"render g3",
       R"({"render": "g3"})",
       {"--rps", "3.0", "--max", "0", "--render", "g3", "--agent", "zeltobot"}},
      {"render off", R"({"render": "off"})", {"--rps", "3.0", "--max", "0", "--agent", "zeltobot"}},
      {"render 0", R"({"render": "0"})", {"--rps", "3.0", "--max", "0", "--agent", "zeltobot"}},
      {"render empty", R"({"render": ""})", {"--rps", "3.0", "--max", "0", "--agent", "zeltobot"}},
      {"custom agent without a string",
       R"({"agent": "custom", "user_agent": ""})",
       {"--rps", "3.0", "--max", "0", "--agent", "custom"}},
      {"custom agent with a string",
       R"({"agent": "custom", "user_agent": "Bot/1.0 (x) z"})",
       {"--rps", "3.0", "--max", "0", "--agent", "custom", "--ua", "Bot/1.0 (x) z"}},
      {"other agent ignores the string",
       R"({"agent": "googlebot", "user_agent": "Bot/1.0"})",
       {"--rps", "3.0", "--max", "0", "--agent", "googlebot"}},
      {"zero limits give nothing",
       R"({"sample": 0, "max_depth": 0, "max_url_length": 0, "max_query": 0, "max_per_folder": 0, "max_urls": 0})",
       {"--rps", "3.0", "--max", "0", "--agent", "zeltobot"}},
      {"two include patterns",
       R"({"include": ["^/blog/", "^/shop/"]})",
       {"--rps", "3.0", "--max", "0", "--agent", "zeltobot", "--include", "^/blog/", "--include",
        "^/shop/"}},
      {"two sections",
       R"({"sections": ["/blog/", "/shop/"]})",
       {"--rps", "3.0", "--max", "0", "--sections", "/blog/,/shop/", "--agent", "zeltobot"}},
      {"robots respect",
       R"({"robots": "respect"})",
       {"--rps", "3.0", "--max", "0", "--agent", "zeltobot"}},
      {"robots ignore",
       R"({"robots": "ignore"})",
       {"--rps", "3.0", "--max", "0", "--agent", "zeltobot", "--ignore-robots"}},
      {"robots draft",
       R"({"robots": "draft"})",
       {"--rps", "3.0", "--max", "0", "--agent", "zeltobot", "--robots-draft"}},
      {"own site keeps its rate",
       R"({"own_site": true, "rps": 20})",
       {"--rps", "20", "--max", "0", "--agent", "zeltobot", "--own-site"}},
      {"rates as written",
       R"({"rps": 0.5, "max_urls": 2500})",
       {"--rps", "0.5", "--max", "2500", "--agent", "zeltobot"}},
      {"keys without options",
       R"({"exclude": ["x"], "sitemaps": ["https://a.com/s.xml"], "sitemap_fallbacks": ["/s.xml"], "platform": {"name": "shopify"}, "skip_link_positions": ["menu"], "color": "#9C90FF", "code": "AC", "cwv_per_group": 1, "checks": {"off": ["T1"]}})",
       {"--rps", "3.0", "--max", "0", "--agent", "zeltobot"}},
      {"every option in its order",
       R"({"robots": "ignore", "max_per_folder": 4, "max_query": 3, "max_url_length": 200, "max_depth": 5,
           "include": ["a"], "own_site": true, "lowercase": true, "follow_nofollow": true, "drop_params": true,
           "ai_review": true, "lighthouse": true, "external": true, "from_sitemaps": true, "chrome": true,
           "user_agent": "UA", "agent": "custom", "render": "all", "sections": ["/a/"], "sample": 7,
           "max_urls": 100, "rps": 2.0})",
       {"--rps",
        "2.0",
        "--max",
        "100",
        "--sample",
        "7",
        "--sections",
        "/a/",
        "--render",
        "all",
        "--agent",
        "custom",
        "--ua",
        "UA",
        "--chrome",
        "--from-sitemaps",
        "--external",
        "--lighthouse",
        "--ai-review",
        "--drop-params",
        "--follow-nofollow",
        "--lowercase",
        "--own-site",
        "--include",
        "a",
        "--max-depth",
        "5",
        "--max-url-length",
        "200",
        "--max-query",
        "3",
        "--max-per-folder",
        "4",
        "--ignore-robots"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bridge_args(kUrl, loads(c.settings)), with_url(c.args));
  }
}

TEST(BridgeArgs, EffectiveSettingsCarryLighthouseAndTheRateCap) {
  Json d = loads(
      R"({"exclude": ["^/x"], "defaults": {"rps": 10}, "properties": {"acme.com": {"max_urls": 50}}})");
  EXPECT_EQ(bridge_args(kUrl, for_property(d, "acme.com")),
            with_url({"--rps", "3.0", "--max", "50", "--agent", "zeltobot", "--lighthouse"}));
}

TEST(LogNotes, OwnSiteAndIgnoredRobotsAreRecorded) {
  EXPECT_EQ(log_notes(loads(R"({"rps": 3, "robots": "respect", "own_site": false})")), Args{});
  const Args notes = log_notes(loads(R"({"own_site": true, "rps": 20, "robots": "ignore"})"));
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(
      notes[0],
      "Settings: own_site is on, so this crawl may fetch up to 50 URLs per second (3 for a site "
      "that is not the user's own); its rate is 20.");
  EXPECT_EQ(
      notes[1],
      "Settings: robots is ignore, so this crawl does not obey robots.txt and also fetches the "
      "URLs it disallows.");
  Json d =
      loads(R"({"properties": {"mine.com": {"own_site": true, "rps": 20, "robots": "ignore"}}})");
  EXPECT_EQ(log_notes_for_args(bridge_args(kUrl, for_property(d, "mine.com"))), notes);
  EXPECT_EQ(log_notes_for_args({kUrl, "--rps=20", "--own-site"}), Args{notes[0]});
  EXPECT_EQ(log_notes_for_args({kUrl, "--rps", "2"}), Args{});
}

}  // namespace
}  // namespace zelto::settings
