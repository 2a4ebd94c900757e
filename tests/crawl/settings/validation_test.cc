// Validation of crawl settings documents: every problem text, in document
// order, and the shapes that make validation fail outright.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "crawl/settings/settings.h"

namespace zelto::settings {
namespace {

// Fixes what validate says about whole documents: a case pairs JSON text with the exact problem
// texts, and an empty list means the document passes. expect_cases parses each document and
// compares complete lists, so a missing, extra or misplaced problem fails the case. Shapes that
// validate cannot describe must throw Error instead. The last tests call check_one, regex_problems
// and quoted directly; the Python-style text that quoted writes is the same style the problem
// texts use for bad values.
struct DocumentCase {
  std::string document;
  std::vector<std::string> problems;
};

// Settings given in the defaults: {"defaults": {<setting>}}.
std::string in_defaults(const std::string& setting) {
  // The setting is pasted in as raw JSON, so it must be a complete "key": value pair with its own
  // quotes.
  return "{\"defaults\": {" + setting + "}}";
}

void expect_cases(const std::vector<DocumentCase>& cases) {
  for (const DocumentCase& c : cases) {
    // The trace names the document, since the comparison by itself shows only the two lists.
    SCOPED_TRACE(c.document);
    EXPECT_EQ(validate(loads(c.document)), c.problems);
  }
}

TEST(Validate, DocumentsWithoutProblems) {
  // For defaults and properties, null, 0, an empty list and empty text all pass as nothing set.
  // The version value is not judged, so 7 is no problem.
  expect_cases({
      {R"({})", {}},
      {R"({"version": 7})", {}},
      {R"({"exclude": [], "defaults": {}, "properties": {}})", {}},
      {R"({"defaults": null, "properties": 0, "exclude": ["^/cart", "\\?sort="]})", {}},
      {R"({"defaults": [], "properties": ""})", {}},
  });
}

TEST(Validate, ExclusionListOfEveryCrawl) {
  // Unlike defaults, exclude may not be null. A value that is no list gives one problem for the
  // whole member, while a list gives one per bad entry, in order. An entry of white space alone
  // counts as empty, and that includes U+2003, which the message shows as an escape.
  expect_cases({
      {R"({"exclude": null})", {"exclude is a list of regex patterns"}},
      {R"({"exclude": "^/cart"})", {"exclude is a list of regex patterns"}},
      {R"({"exclude": {"a": 1}})", {"exclude is a list of regex patterns"}},
      {R"({"exclude": ["", "   ", 5]})",
       {"exclude: '' is not a pattern", "exclude: '   ' is not a pattern",
        "exclude: 5 is not a pattern"}},
      {R"({"exclude": [null, true, ["x"], {"a": 1.5}, "\u2003"]})",
       {"exclude: None is not a pattern", "exclude: True is not a pattern",
        "exclude: ['x'] is not a pattern", "exclude: {'a': 1.5} is not a pattern",
        "exclude: '\\u2003' is not a pattern"}},
  });
}

TEST(Validate, BadRegexNamesTheEnginesReason) {
  auto problems = validate(loads(R"({"exclude": ["(a", "^/ok$"]})"));
  // An assertion that stops the test, because problems[0] below needs an entry. The good pattern
  // "^/ok$" must add none.
  ASSERT_EQ(problems.size(), 1u);
  // Only the frame of the message is fixed. The reason in parentheses comes from the regex engine
  // and is checked loosely: it must mention a position.
  const std::string lead = "exclude: '(a' is not a valid regex (";
  EXPECT_EQ(problems[0].substr(0, lead.size()), lead);
  EXPECT_TRUE(problems[0].ends_with(")"));
  EXPECT_NE(problems[0].find("position"), std::string::npos) << problems[0];
  EXPECT_EQ(problems[0].find("correct the pattern"), std::string::npos) << problems[0];
}

TEST(Validate, PatternListsOfALevelCarryTheirKey) {
  // Problems with a pattern list put the key into the place, as in "defaults.include: ", whereas
  // other settings name the key after the colon, as in "defaults: rps must be float".
  expect_cases({
      {R"({"defaults": {"include": ["", "/blog/"]}})", {"defaults.include: '' is not a pattern"}},
      {R"({"properties": {"acme.com": {"exclude": [7]}}})",
       {"properties.acme.com.exclude: 7 is not a pattern"}},
  });
}

TEST(Validate, UnknownKeysAndKinds) {
  // Kinds are strict. A boolean is neither an int nor a float, and 5.0 and 5e0 are floats, so
  // max_urls refuses both despite their whole value. The messages use Python's type names. The
  // reverse is allowed: a whole number is accepted for rps, as the next test shows.
  expect_cases({
      {R"({"defaults": {"version": 1}})",
       {"defaults: version is not a crawl setting (get_settings lists them)"}},
      {R"({"properties": {"a.com": {"speed": "fast"}}})",
       {"properties.a.com: speed is not a crawl setting (get_settings lists them)"}},
      {R"({"defaults": {"rps": true}})", {"defaults: rps must be float"}},
      {R"({"defaults": {"rps": "2"}})", {"defaults: rps must be float"}},
      {R"({"defaults": {"max_urls": 5.0}})", {"defaults: max_urls must be int"}},
      {R"({"defaults": {"max_urls": 5e0}})", {"defaults: max_urls must be int"}},
      {R"({"defaults": {"max_urls": true}})", {"defaults: max_urls must be int"}},
      {R"({"defaults": {"own_site": null}})", {"defaults: own_site must be bool"}},
      {R"({"defaults": {"chrome": 1}})", {"defaults: chrome must be bool"}},
      {R"({"defaults": {"agent": 3}})", {"defaults: agent must be str"}},
      {R"({"defaults": {"sections": "/blog/"}})", {"defaults: sections must be list"}},
      {R"({"defaults": {"checks": []}})", {"defaults: checks must be dict"}},
      {R"({"defaults": {"platform": "shopify"}})", {"defaults: platform must be dict"}},
  });
}

TEST(Validate, NumbersSignAndRange) {
  // The sign is judged before the range and ends the check, so rps -1 gives only "cannot be
  // negative" while rps 0 gives the range text. Both ends of a range belong to it: 0.1 and 50
  // pass, 50.01 does not. The value 18446744073709551615 is the largest unsigned 64-bit number;
  // read as a signed one it would turn into -1 and get the wrong message.
  expect_cases({
      {R"({"defaults": {"rps": 2}})", {}},
      {R"({"defaults": {"rps": 0.1}})", {}},
      {R"({"defaults": {"rps": 50}})", {}},
      {R"({"defaults": {"rps": 0}})", {"defaults: rps is between 0.1 and 50"}},
      {R"({"defaults": {"rps": 60}})", {"defaults: rps is between 0.1 and 50"}},
      {R"({"defaults": {"rps": 50.01}})", {"defaults: rps is between 0.1 and 50"}},
      {R"({"defaults": {"rps": -1}})", {"defaults: rps cannot be negative"}},
      {R"({"defaults": {"max_urls": 0}})", {}},
      {R"({"defaults": {"max_urls": -5}})", {"defaults: max_urls cannot be negative"}},
      {R"({"defaults": {"cwv_per_group": 3}})", {}},
      {R"({"defaults": {"cwv_per_group": 4}})", {"defaults: cwv_per_group is 0 to 3"}},
      {R"({"defaults": {"cwv_per_group": 18446744073709551615}})",
       {"defaults: cwv_per_group is 0 to 3"}},
      {R"({"defaults": {"cwv_per_group": -1}})", {"defaults: cwv_per_group cannot be negative"}},
  });
}

TEST(Validate, WordsAndTextForms) {
  // The problem lists every allowed colour, so a change to the palette has to be made here too. A
  // colour is matched without regard to case: #9c90ff passes although the list has it in capitals.
  const std::string palette =
      "defaults: color is one of #9C90FF, #2BB5B5, #4C8DFF, #4FC97E, #C38BF0, #A4A4AE, "
      "#E08AD0, #E3A55B";
  std::vector<DocumentCase> cases;
  // The g is optional, so "12" passes beside "g5". The match covers the whole text and minds case,
  // which is why "G5" and "all " with its trailing space are refused, as is the literal "gN".
  for (const char* ok : {"off", "all", "g5", "12"}) {
    cases.push_back({in_defaults(std::string("\"render\": \"") + ok + "\""), {}});
  }
  for (const char* bad : {"G5", "gN", "all ", ""}) {
    cases.push_back({in_defaults(std::string("\"render\": \"") + bad + "\""),
                     {"defaults: render is off, all or gN"}});
  }
  expect_cases(cases);
  // The codes test both sides of the length limits: X1 has two characters and passes, A has one
  // and ABCDEFG has seven and both fail. A list of sections gives a single problem however many
  // entries are bad, and an empty list is allowed.
  expect_cases({
      {R"({"defaults": {"color": "#9c90ff"}})", {}},
      {R"({"defaults": {"color": "#123456"}})", {palette}},
      {R"({"defaults": {"code": "ACME"}})", {}},
      {R"({"defaults": {"code": "X1"}})", {}},
      {R"({"defaults": {"code": "acme"}})", {"defaults: code is 2 to 6 capital letters or digits"}},
      {R"({"defaults": {"code": "A"}})", {"defaults: code is 2 to 6 capital letters or digits"}},
      {R"({"defaults": {"code": "ABCDEFG"}})",
       {"defaults: code is 2 to 6 capital letters or digits"}},
      {R"({"defaults": {"robots": "draft"}})", {}},
      {R"({"defaults": {"robots": "Respect"}})", {"defaults: robots is respect, ignore or draft"}},
      {R"({"defaults": {"sections": []}})", {}},
      {R"({"defaults": {"sections": ["/blog/", "shop/"]}})",
       {"defaults: sections are folders that begin with /"}},
      {R"({"defaults": {"sections": [1]}})", {"defaults: sections are folders that begin with /"}},
  });
}

TEST(Validate, SitemapsFallbacksAndLinkPositions) {
  const std::string sitemaps = "defaults: sitemaps are full URLs, http:// or https://";
  const std::string fallbacks = "defaults: sitemap_fallbacks are paths that begin with /";
  const std::string positions = "defaults: skip_link_positions takes menu, footer, filters";
  expect_cases({
      {R"({"defaults": {"sitemaps": ["https://a.com/s.xml", "http://a.com/x"]}})", {}},
      {R"({"defaults": {"sitemaps": ["https://a.com/s.xml\n"]}})", {}},
      {R"({"defaults": {"sitemaps": ["ftp://a.com/s.xml"]}})", {sitemaps}},
      {R"({"defaults": {"sitemaps": ["a.com/s.xml"]}})", {sitemaps}},
      {R"({"defaults": {"sitemaps": ["https://a.com/s map.xml"]}})", {sitemaps}},
      {R"({"defaults": {"sitemaps": ["https://"]}})", {sitemaps}},
      {R"({"defaults": {"sitemap_fallbacks": ["/"]}})", {}},
      {R"({"defaults": {"sitemap_fallbacks": ["/wp-sitemap.xml"]}})", {}},
      {R"({"defaults": {"sitemap_fallbacks": ["wp-sitemap.xml"]}})", {fallbacks}},
      {R"({"defaults": {"sitemap_fallbacks": ["/a b"]}})", {fallbacks}},
      {R"({"defaults": {"skip_link_positions": ["menu", "menu"]}})", {}},
      {R"({"defaults": {"skip_link_positions": []}})", {}},
      {R"({"defaults": {"skip_link_positions": ["header"]}})", {positions}},
      {R"({"defaults": {"skip_link_positions": [3]}})", {positions}},
  });
}

TEST(Validate, PlatformReceipt) {
  const std::string added =
      "defaults.platform.added maps a setting to the entries the profile added";
  // A receipt without a name is reported as None. Extra members such as rps are ignored. The added
  // member must be an object whose values are lists, so even an empty list in its place is
  // refused.
  expect_cases({
      {R"({"defaults": {"platform": {}}})",
       {"defaults.platform: None is not a platform profile (shopify, wordpress, woocommerce)"}},
      {R"({"properties": {"a.com": {"platform": {"name": "magento"}}}})",
       {"properties.a.com.platform: 'magento' is not a platform profile (shopify, wordpress, "
        "woocommerce)"}},
      {R"({"defaults": {"platform": {"name": 5}}})",
       {"defaults.platform: 5 is not a platform profile (shopify, wordpress, woocommerce)"}},
      {R"({"defaults": {"platform": {"name": "shopify"}}})", {}},
      {R"({"defaults": {"platform": {"name": "shopify", "added": {"exclude": ["x"]}, "rps": 1}}})",
       {}},
      {R"({"defaults": {"platform": {"name": "shopify", "added": []}}})", {added}},
      {R"({"defaults": {"platform": {"name": "shopify", "added": {"exclude": "x"}}}})", {added}},
  });
}

TEST(Validate, CheckSwitches) {
  const std::string off = "defaults.checks.off is a list of check IDs or categories";
  const std::string level = "defaults.checks.level maps a check ID to Must Fix or Review";
  // Unknown keys are gathered into one problem, in document order, and end the check of this
  // block: the off value 3 beside them is not reported. With known keys only, off and level are
  // each judged, off first. The older "Must fix" passes here because load is what rewrites it;
  // "must fix" does not.
  expect_cases({
      {R"({"defaults": {"checks": {}}})", {}},
      {R"({"defaults": {"checks": {"off": ["T001", "links"], "level": {"A": "Must Fix", "B": "Must fix", "C": "Review"}}}})",
       {}},
      {R"({"defaults": {"checks": {"on": [], "off": 3, "lvl": {}}}})",
       {"defaults.checks: on, lvl is not off or level"}},
      {R"({"defaults": {"checks": {"off": "T001", "level": {"A": "must fix"}}}})", {off, level}},
      {R"({"defaults": {"checks": {"off": [1]}}})", {off}},
      {R"({"defaults": {"checks": {"level": ["Review"]}}})", {level}},
  });
}

TEST(Validate, ProblemsFollowTheDocument) {
  // The document is written backwards on purpose. Problems come out as exclude, defaults,
  // properties whatever the order in the text, but inside each part they follow the document, so
  // b.com stands before a.com. A property that is no object gives one problem and does not stop
  // the check of c.com after it.
  const char* document = R"({
    "properties": {
      "b.com": {"max_urls": -1, "robots": "no"},
      "a.com": ["not", "an", "object"],
      "c.com": {"code": "x"}
    },
    "defaults": {"zzz": 1, "rps": 99},
    "exclude": ["", "ok"]
  })";
  EXPECT_EQ(validate(loads(document)),
            (std::vector<std::string>{
                "exclude: '' is not a pattern",
                "defaults: zzz is not a crawl setting (get_settings lists them)",
                "defaults: rps is between 0.1 and 50",
                "properties.b.com: max_urls cannot be negative",
                "properties.b.com: robots is respect, ignore or draft",
                "properties.a.com is an object",
                "properties.c.com: code is 2 to 6 capital letters or digits",
            }));
}

TEST(Validate, UnforeseenShapesFail) {
  // These throw where a near relative is handled: an empty list for defaults passes but ["rps"]
  // throws, a platform name of 5 is a problem but a list as the name throws, and a link position
  // of 3 is a problem but a nested list throws. A caller therefore has to expect both a list of
  // problems and an Error.
  for (const char* document : {
           R"([])",
           R"({"defaults": ["rps"]})",
           R"({"properties": "a.com"})",
           R"({"defaults": true})",
           R"({"defaults": {"skip_link_positions": [["menu"]]}})",
           R"({"defaults": {"platform": {"name": ["shopify"]}}})",
       }) {
    SCOPED_TRACE(document);
    EXPECT_THROW(validate(loads(document)), Error);
  }
}

TEST(CheckOne, OneSettingAtAGivenPlace) {
  // A good value gives an empty list. The place is only text for the message, so the caller
  // chooses it and no document is needed.
  EXPECT_EQ(check_one("rps", Json(3), "properties.x.com"), std::vector<std::string>{});
  EXPECT_EQ(check_one("include", loads(R"(["", 1])"), "defaults"),
            (std::vector<std::string>{"defaults.include: '' is not a pattern",
                                      "defaults.include: 1 is not a pattern"}));
  // regex_problems uses the place exactly as given; check_one above is what adds ".include" to it.
  EXPECT_EQ(regex_problems(loads(R"(["a", " "])"), "here"),
            std::vector<std::string>{"here: ' ' is not a pattern"});
}

// Containers are written by the same rules as single values, so null inside two lists still
// becomes None and object keys are quoted like text.
TEST(Quoted, WritesValuesAsPythonsRepr) {
  struct Case {
    Json value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {nullptr, "None"},
      {true, "True"},
      {false, "False"},
      {5, "5"},
      {-5, "-5"},
      {2.0, "2.0"},
      {0.5, "0.5"},
      {1e16, "1e+16"},
      {1e-05, "1e-05"},
      {"plain", "'plain'"},
      {"it's", "\"it's\""},
      {"both ' and \"", "'both \\' and \"'"},
      {"back\\slash", "'back\\\\slash'"},
      {"tab\tline\nret\r", "'tab\\tline\\nret\\r'"},
      {"\x07\x7f", "'\\x07\\x7f'"},
      {"\xc2\xa0", "'\\xa0'"},
      {"\u200b", "'\\u200b'"},
      {"caf\u00e9 \u65e5\u672c", "'caf\u00e9 \u65e5\u672c'"},
      {"\U000E0001", "'\\U000e0001'"},
      {loads(R"([1, "a", [null]])"), "[1, 'a', [None]]"},
      {loads(R"({"k": 2.0, "it's": true})"), "{'k': 2.0, \"it's\": True}"},
      {Json::array(), "[]"},
      {Json::object(), "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(quoted(c.value), c.text);
  }
}

}  // namespace
}  // namespace zelto::settings
