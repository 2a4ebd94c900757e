// Crawl job arguments from a property's settings, and the run log notes.
#include <gtest/gtest.h>

#include "crawl/settings/settings.h"

namespace zelto::settings {
namespace {

using Args = std::vector<std::string>;

// The host acme.com is also the property key in the tests that go through for_property, so the two
// must stay in step.
const char* kUrl = "https://acme.com/";

// Puts the start URL in front, where the crawl's word list has it, so that a case need only list
// the options. The list is taken by value, and the case itself stays unchanged.
Args with_url(Args rest) {
  rest.insert(rest.begin(), kUrl);
  return rest;
}

// The words as the window's crawl sends them: each value joined to its
// option, the default agent left out, numbers in their shortest form.
TEST(BridgeArgs, Examples) {
  struct Case {
    const char* name;
    const char* settings;
    // The order counts, as the whole list is compared with the result.
    Args args;  // after the start URL
  };
  // Each row gives the settings of one property directly. A limit of 0 drops its option, except
  // that the rate and --max are written in every row, so "{}" still gives --rps=3 and --max=0. The
  // last row lists its keys in a different order from the words, which shows that the order of the
  // words is fixed by the code and not by the document.
  const std::vector<Case> cases = {
      {"empty settings", "{}", {"--rps=3", "--max=0"}},
      {"render g3", R"({"render": "g3"})", {"--rps=3", "--max=0", "--render=g3"}},
      {"render off", R"({"render": "off"})", {"--rps=3", "--max=0"}},
      {"render 0", R"({"render": "0"})", {"--rps=3", "--max=0"}},
      {"render empty", R"({"render": ""})", {"--rps=3", "--max=0"}},
      {"render 100 is the old g5", R"({"render": "100"})", {"--rps=3", "--max=0", "--render=g5"}},
      {"Chrome fetching renders every page",
       R"({"chrome": true, "render": "off"})",
       {"--rps=3", "--max=0", "--render=all", "--chrome"}},
      {"custom agent without a string",
       R"({"agent": "custom", "user_agent": ""})",
       {"--rps=3", "--max=0", "--agent=custom"}},
      {"custom agent with a string",
       R"({"agent": "custom", "user_agent": " Bot/1.0 (x) z "})",
       {"--rps=3", "--max=0", "--agent=custom", "--ua=Bot/1.0 (x) z"}},
      {"other agent ignores the string",
       R"({"agent": "googlebot", "user_agent": "Bot/1.0"})",
       {"--rps=3", "--max=0", "--agent=googlebot"}},
      {"zeltobot is not named", R"({"agent": "zeltobot"})", {"--rps=3", "--max=0"}},
      {"zero limits give nothing",
       R"({"sample": 0, "max_depth": 0, "max_url_length": 0, "max_query": 0, "max_per_folder": 0, "max_urls": 0})",
       {"--rps=3", "--max=0"}},
      {"two include patterns",
       R"({"include": ["^/blog/", "^/shop/"]})",
       {"--rps=3", "--max=0", "--include=^/blog/", "--include=^/shop/"}},
      {"two sections, written as folders",
       R"({"sections": ["blog", "/shop/"]})",
       {"--rps=3", "--max=0", "--sections=/blog/,/shop/"}},
      {"a sample wins over sections",
       R"({"sample": 4, "sections": ["/blog/"]})",
       {"--rps=3", "--max=0", "--sample=4"}},
      {"robots respect", R"({"robots": "respect"})", {"--rps=3", "--max=0"}},
      {"robots ignore", R"({"robots": "ignore"})", {"--rps=3", "--max=0", "--ignore-robots"}},
      {"robots draft", R"({"robots": "draft"})", {"--rps=3", "--max=0", "--robots-draft"}},
      {"own site above the usual rate",
       R"({"own_site": true, "rps": 20})",
       {"--rps=20", "--max=0", "--own-site"}},
      {"own site within the usual rate needs no mark",
       R"({"own_site": true, "rps": 2})",
       {"--rps=2", "--max=0"}},
      {"rates as written", R"({"rps": 0.5, "max_urls": 2500})", {"--rps=0.5", "--max=2500"}},
      {"keys without options",
       R"({"exclude": ["x"], "sitemaps": ["https://a.com/s.xml"], "sitemap_fallbacks": ["/s.xml"], "platform": {"name": "shopify"}, "skip_link_positions": ["menu"], "color": "#9C90FF", "code": "AC", "cwv_per_group": 1, "checks": {"off": ["T1"]}})",
       {"--rps=3", "--max=0"}},
      {"every option in its order",
       R"({"robots": "ignore", "max_per_folder": 4, "max_query": 3, "max_url_length": 200, "max_depth": 5,
           "include": ["a"], "own_site": true, "lowercase": true, "follow_nofollow": true, "drop_params": true,
           "ai_review": true, "lighthouse": true, "external": true, "from_sitemaps": true, "chrome": false,
           "user_agent": "UA", "agent": "custom", "render": "g10", "sections": ["/a/"], "sample": 7,
           "max_urls": 100, "rps": 4.0})",
       {"--rps=4",       "--max=100",          "--ai-review",     "--sample=7",
        "--render=g10",  "--external",         "--lighthouse",    "--agent=custom",
        "--ua=UA",       "--from-sitemaps",    "--include=a",     "--max-depth=5",
        "--drop-params", "--follow-nofollow",  "--lowercase",     "--max-url-length=200",
        "--max-query=3", "--max-per-folder=4", "--ignore-robots", "--own-site"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings go in without for_property, so no defaults are merged first. That is why
    // lighthouse is absent from the "{}" row here but present in the next test.
    EXPECT_EQ(bridge_args(kUrl, loads(c.settings)), with_url(c.args));
  }
}

// Passing the document through for_property changes two things: lighthouse appears though the
// document never names it, and the default rate of 10 comes down to 3 because the property isn't
// marked own_site. The exclude list gives no word.
TEST(BridgeArgs, EffectiveSettingsCarryLighthouseAndTheRateCap) {
  Json d = loads(
      R"({"exclude": ["^/x"], "defaults": {"rps": 10}, "properties": {"acme.com": {"max_urls": 50}}})");
  EXPECT_EQ(bridge_args(kUrl, for_property(d, "acme.com")),
            with_url({"--rps=3", "--max=50", "--lighthouse"}));
}

// A crawl with no settings of its own starts from New Crawl's values; the
// defaults of every property, then the property's own, go over them; a
// front end's given words replace the settings' words of their options and
// are named.
TEST(CrawlWords, SettingsThenGivenWords) {
  const std::string url = "http://127.0.0.1:45939/";
  // Does the work of with_url for this test's own address.
  auto with = [&](Args rest) {
    rest.insert(rest.begin(), url);
    return rest;
  };
  struct Case {
    const char* name;
    const char* document;
    Args given;
    Args words;        // after the start URL
    // One line for each option that the given words change. A given word equal to the settings'
    // word gets no line.
    Args given_lines;  // CrawlWords::given
  };
  // In the row with four given words, --rps=1 replaces --rps=2 and both are named, --max=0 matches
  // what the settings give and is passed over, and the other two are reported as not in the
  // settings. A repeated option is replaced as a whole: two --include words take the place of the
  // single "^/a/" and share one line.
  const std::vector<Case> cases = {
      {"nothing in the file",
       "{}",
       {},
       {"--rps=3", "--max=0", "--render=g5", "--external", "--lighthouse", "--from-sitemaps"},
       {}},
      {"defaults of every property",
       R"({"defaults": {"lighthouse": false, "render": "off", "external": false}})",
       {},
       {"--rps=3", "--max=0", "--from-sitemaps"},
       {}},
      {"the property's own over the defaults",
       R"({"defaults": {"rps": 1, "agent": "bingbot"}, "properties": {"127.0.0.1:45939": {"rps": 2, "lighthouse": false, "render": "off", "external": false, "from_sitemaps": false, "agent": "googlebot"}}})",
       {},
       {"--rps=2", "--max=0", "--agent=googlebot"},
       {}},
      {"another port is another site",
       R"({"properties": {"127.0.0.1:40737": {"rps": 2, "lighthouse": false}}})",
       {},
       {"--rps=3", "--max=0", "--render=g5", "--external", "--lighthouse", "--from-sitemaps"},
       {}},
      {"given words replace the settings' words and are named",
       R"({"properties": {"127.0.0.1:45939": {"rps": 2, "render": "off", "lighthouse": false, "external": false, "from_sitemaps": false}}})",
       {"--rps=1", "--max=0", "--render=all", "--extra-requests"},
       {"--rps=1", "--max=0", "--render=all", "--extra-requests"},
       {"--rps=1 (the crawl settings give --rps=2)", "--render=all (not in the crawl settings)",
        "--extra-requests (not in the crawl settings)"}},
      {"include patterns given twice replace the settings' one",
       R"({"properties": {"127.0.0.1:45939": {"include": ["^/a/"], "render": "off", "lighthouse": false, "external": false, "from_sitemaps": false}}})",
       {"--include=^/b/", "--include=^/c/"},
       {"--rps=3", "--max=0", "--include=^/b/", "--include=^/c/"},
       {"--include=^/b/ --include=^/c/ (the crawl settings give --include=^/a/)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Unlike bridge_args above, this takes the whole document and finds the property from the URL,
    // so the defaults and the property's own values are merged inside the call.
    CrawlWords w = crawl_words(loads(c.document), url, c.given);
    EXPECT_EQ(w.words, with(c.words));
    EXPECT_EQ(w.given, c.given_lines);
  }
}

TEST(LogNotes, OwnSiteAndIgnoredRobotsAreRecorded) {
  // Ordinary values give no notes, even when the keys are written out in the document.
  EXPECT_EQ(log_notes(loads(R"({"rps": 3, "robots": "respect", "own_site": false})")), Args{});
  const Args notes = log_notes(loads(R"({"own_site": true, "rps": 20, "robots": "ignore"})"));
  // An ASSERT, because notes[0] and notes[1] are read below. The own_site note comes first.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(
      notes[0],
      "Settings: own_site is on, so this crawl may fetch up to 50 URLs per second (3 for a site "
      "that is not the user's own); its rate is 20.");
  EXPECT_EQ(
      notes[1],
      "Settings: robots is ignore, so this crawl does not obey robots.txt and also fetches the "
      "URLs it disallows.");
  // From here on the notes are derived from the crawl's words alone and must equal those made from
  // the settings. The rate has to be above 3 for this: at 2, bridge_args would leave out
  // --own-site and the first note would have nothing to rest on.
  Json d =
      loads(R"({"properties": {"mine.com": {"own_site": true, "rps": 20, "robots": "ignore"}}})");
  EXPECT_EQ(log_notes_for_args(bridge_args(kUrl, for_property(d, "mine.com"))), notes);
  // crawl_words also adds New Crawl's own options, such as --render=g5, and none of these may
  // produce a further note.
  EXPECT_EQ(log_notes_for_args(crawl_words(d, "https://mine.com/").words), notes);
  // Each note depends on its own switch, so without --ignore-robots only the first remains.
  EXPECT_EQ(log_notes_for_args({kUrl, "--rps=20", "--own-site"}), Args{notes[0]});
  // An option and its value may also come as two separate words.
  EXPECT_EQ(log_notes_for_args({kUrl, "--rps", "2"}), Args{});
}

// The switches a crawl of a property applies: the property's own over the
// defaults of every property, found under any spelling of the site, with
// nothing empty kept and a check that is off holding no level.
TEST(CheckSwitches, WhatACrawlApplies) {
  struct Case {
    const char* name;
    const char* document;
    // A host, a folder name or a full address; for_property has to find the same property from
    // each of them.
    const char* site;
    const char* want;
  };
  // The property's checks replace the default checks as a whole and aren't merged with them, so
  // "Log Files" disappears once the property switches off ON-036. A null also hides the defaults.
  // In the last row the repeated ON-036 is kept once and loses its level, while IN-097 isn't off
  // and keeps "Must Fix".
  const std::vector<Case> cases = {
      {"no switches", "{}", "acme.com", "{}"},
      {"the property's own under its folder form",
       R"({"properties": {"127.0.0.1:41956": {"checks": {"off": ["IN-097"],
           "level": {"ON-001": "Must Fix"}}}}})",
       "127.0.0.1_41956", R"({"off": ["IN-097"], "level": {"ON-001": "Must Fix"}})"},
      {"another port is another site",
       R"({"properties": {"127.0.0.1:41956": {"checks": {"off": ["IN-097"]}}}})",
       "http://127.0.0.1:41957/", "{}"},
      {"the www form shares the bare host's",
       R"({"properties": {"acme.com": {"checks": {"level": {"ON-001": "Review"}}}}})",
       "https://www.acme.com/", R"({"level": {"ON-001": "Review"}})"},
      {"the defaults of every property", R"({"defaults": {"checks": {"off": ["Log Files"]}}})",
       "acme.com", R"({"off": ["Log Files"]})"},
      {"the property's own replace the defaults",
       R"({"defaults": {"checks": {"off": ["Log Files"]}},
           "properties": {"acme.com": {"checks": {"off": ["ON-036"]}}}})",
       "acme.com", R"({"off": ["ON-036"]})"},
      {"switches reset to null",
       R"({"defaults": {"checks": {"off": ["Log Files"]}},
           "properties": {"acme.com": {"checks": null}}})",
       "acme.com", "{}"},
      {"empty lists are left out",
       R"({"properties": {"acme.com": {"checks": {"off": [], "level": {}}}}})", "acme.com", "{}"},
      {"a check that is off keeps no level",
       R"({"properties": {"acme.com": {"checks": {"off": ["ON-036", "ON-036"],
           "level": {"ON-036": "Must Fix", "IN-097": "Must Fix"}}}}})",
       "acme.com", R"({"off": ["ON-036"], "level": {"IN-097": "Must Fix"}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides are parsed values, so the spacing of the expected text doesn't matter.
    EXPECT_EQ(check_switches(for_property(loads(c.document), c.site)), loads(c.want));
  }
}

}  // namespace
}  // namespace zelto::settings
