// The vocabulary of the crawl settings file: keys with kinds and help
// texts, and the lists of allowed words.
#include <algorithm>

#include "settings.h"

namespace zelto::settings {

// These tables get external linkage from the extern declarations in settings.h; without that
// include, a const at namespace scope would be private to this file. "Must Fix" and "Must fix"
// differ only in case, so a lookup that ignores case could not tell the older spelling apart.
const std::array<std::string_view, 3> LEVELS = {"Must Fix", "Review", "Must fix"};
// The help text of skip_link_positions below spells these words out again, so a change here needs
// the same change there.
const std::array<std::string_view, 3> POSITIONS = {"menu", "footer", "filters"};
const std::array<std::string_view, 3> ROBOTS = {"respect", "ignore", "draft"};
// Written with capital hex digits; compared as plain text, "#9c90ff" is not equal to the first
// entry. The help text of color repeats the whole palette and has to follow any change.
const std::array<std::string_view, 8> COLORS = {"#9C90FF", "#2BB5B5", "#4C8DFF", "#4FC97E",
                                                "#C38BF0", "#A4A4AE", "#E08AD0", "#E3A55B"};

// The size 31 stands here and in settings.h, and both must change with a new row. Too many rows
// fail to compile, but too few leave entries with an empty key and no error. The rps help text
// repeats the values of MAX_RPS and OWN_SITE_RPS by hand. The keys exclude, sitemap_fallbacks, rps
// and platform are also written as literals in the platform profile code, so renaming a row alone
// would separate the two.
const std::array<SettingKey, 31> KEYS = {{
    {"rps", "float", "URLs per second, up to 3 (up to 50 when own_site is true)"},
    {"own_site", "bool", "the site is yours: above 3 URLs per second allowed"},
    {"max_urls", "int",
     "stop after this many HTML pages, the images, CSS and scripts they load fetched on top; 0 "
     "means no limit"},
    {"sample", "int", "a sample crawl: this many URLs per page group; 0 means the full site"},
    {"sections", "list", "crawl only these folders, for example /blog/"},
    {"render", "str", "JavaScript rendering: off, all, or gN for N pages of each page group"},
    {"agent", "str", "the user agent: zeltobot (default), googlebot, bingbot, chrome, custom..."},
    {"user_agent", "str", "the user agent string when agent is custom"},
    {"chrome", "bool", "fetch every page with Chrome"},
    {"from_sitemaps", "bool", "also crawl the URLs listed in the XML sitemaps"},
    {"external", "bool", "check the status of external links"},
    {"lighthouse", "bool", "Lighthouse audits on a page of each page group"},
    {"ai_review", "bool", "AI review after the checks"},
    {"include", "list", "regex patterns: with any, only matching URLs are crawled"},
    {"exclude", "list",
     "regex patterns of this property, on top of the exclusion list of every crawl"},
    {"max_depth", "int", "clicks from the start URL; 0 means no limit"},
    {"drop_params", "bool", "ignore query parameters"},
    {"follow_nofollow", "bool", "follow nofollow links"},
    {"lowercase", "bool", "lowercase every URL"},
    {"max_url_length", "int", "longer URLs are not crawled; 0 means no limit"},
    {"max_query", "int", "URLs with more query parameters are not crawled; 0 means no limit"},
    {"max_per_folder", "int", "URLs per first folder; 0 means no limit"},
    {"robots", "str",
     "robots.txt: respect, ignore (a staging site) or draft (the draft saved in Robots.txt "
     "tester)"},
    {"sitemaps", "list", "XML sitemaps to read besides the ones robots.txt declares, full URLs"},
    {"sitemap_fallbacks", "list",
     "addresses tried after /sitemap_index.xml and /sitemap.xml when robots.txt names no XML "
     "Sitemap, paths such as /wp-sitemap.xml"},
    {"platform", "dict",
     "the platform profile applied to this property and what it added (its receipt), so Remove "
     "takes exactly that away: written by apply_profile, not by hand"},
    {"skip_link_positions", "list",
     "links in these positions are recorded but not followed: menu, footer, filters"},
    {"color", "str",
     "the property's color in the window, one of the palette: #9C90FF, #2BB5B5, #4C8DFF, "
     "#4FC97E, #C38BF0, #A4A4AE, #E08AD0, #E3A55B"},
    {"code", "str",
     "the property's code, 2 to 6 capital letters or digits (ACME for acme.example): its tickets "
     "start with it, its exports carry it as a label"},
    {"cwv_per_group", "int",
     "Core Web Vitals checks: the most linked pages of each page group, 0 to 3 (2 when not set)"},
    {"checks", "dict",
     R"(check switches: {"off": [check IDs or categories], "level": {check ID: "Must fix" or "Review"}})"},
}};

// The pointer leads into KEYS, which lasts as long as the program, so callers may keep it and must
// not free it. Callers have to test for null before reading the kind or help.
const SettingKey* find_key(std::string_view key) {
  // Compares the exact text from the first row on: "rps" stops at the first entry, while "RPS"
  // runs through the table and gives null. If a key stood in two rows, the earlier one would win.
  auto it =
      std::find_if(KEYS.begin(), KEYS.end(), [&](const SettingKey& k) { return k.key == key; });
  return it == KEYS.end() ? nullptr : &*it;
}

}  // namespace zelto::settings
