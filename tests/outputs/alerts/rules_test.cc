// The page change rules, the text forms of values and the message forms, as
// tables of cases.
#include <gtest/gtest.h>

#include "outputs/alerts/alerts.h"

namespace zelto::alerts {
namespace {

// The baseline HTML page, with an empty canonical and no robots value. The size is a Json rather
// than a number so that a case can pass nullptr for a page whose size was not recorded.
PageRecord html_page(Json size = 10000) {
  return {200, nullptr, "text/html; charset=utf-8", "T", "", nullptr, "H", size};
}

// Joins the rule names in the order page_changes returned them, so comparing with
// "title,canonical" checks the order as well as the set. No changes give the empty string.
std::string rules_of(const std::vector<PageChange>& changes) {
  std::string out;
  for (const auto& c : changes) out += (out.empty() ? "" : ",") + c.rule;
  return out;
}

// One row: the earlier record p, the later record c and the comma-separated rules expected between
// them.
struct RuleCase {
  const char* name;
  PageRecord p, c;
  const char* rules;
  // Wanted text of the last change in the row. The empty default switches this check off.
  const char* last_text = "";
};

TEST(PageChanges, EachRuleFiresOnItsOwnChangeOnly) {
  const std::string url = "https://shop.test/a";
  // Takes the record by value and returns the altered copy, so base stays as it was for the other
  // rows and calls can be nested to change two fields at once.
  auto with = [](PageRecord r, Json PageRecord::*field, Json v) {
    r.*field = std::move(v);
    return r;
  };
  PageRecord base = html_page();
  // A redirect answer carries no title, canonical, robots or h1, so these are null here and only
  // the status and target matter.
  PageRecord moved{301, "https://shop.test/x", "text/html", nullptr, nullptr, nullptr, nullptr, 0};
  PageRecord moved2 = with(moved, &PageRecord::redirect_to, "https://shop.test/y");
  // The size limit is exclusive: 10000 to 13000 is exactly 0.30 and gives nothing, while 13001 is
  // 0.3001, fires, and still reads +30% once rounded. An earlier size of 0 allows no ratio, so it
  // stays silent. Null and "" count as equal for a redirect target and a title. A title change is
  // reported when the later type is lower-case text/html, with or without a charset, and not for
  // "TEXT/HTML".
  const RuleCase cases[] = {
      {"same", base, base, ""},
      {"size up exactly 30%", base, html_page(13000), ""},
      {"size up just over 30%", base, html_page(13001), "size", "HTML size changed by +30%"},
      {"size halved", html_page(2000), html_page(1000), "size", "HTML size changed by -50%"},
      {"size to nothing", html_page(1000), html_page(0), "size", "HTML size changed by -100%"},
      {"earlier size 0", html_page(0), html_page(5000), ""},
      {"later size absent", base, html_page(nullptr), ""},
      {"200 to 404", base, with(base, &PageRecord::status, 404), "status"},
      {"redirect target moved", moved, moved2, "redirect_target"},
      {"redirect absent vs empty", with(moved, &PageRecord::redirect_to, nullptr),
       with(moved, &PageRecord::redirect_to, ""), ""},
      {"pdf now", base,
       with(with(base, &PageRecord::ctype, "application/pdf"), &PageRecord::title, "X"), ""},
      {"no content type", base,
       with(with(base, &PageRecord::ctype, nullptr), &PageRecord::title, "X"), ""},
      {"upper-case type", base,
       with(with(base, &PageRecord::ctype, "TEXT/HTML"), &PageRecord::title, "X"), ""},
      {"title case", base, with(base, &PageRecord::title, "t"), "title"},
      {"title absent vs empty", with(base, &PageRecord::title, nullptr),
       with(base, &PageRecord::title, ""), ""},
      {"canonical to itself", base, with(base, &PageRecord::canonical, url), "canonical"},
      {"canonical away", base, with(base, &PageRecord::canonical, url + "/"), "canonical_away"},
      {"canonical removed", with(base, &PageRecord::canonical, url),
       with(base, &PageRecord::canonical, nullptr), "canonical"},
      {"noindex gained", with(base, &PageRecord::robots, "index, follow"),
       with(base, &PageRecord::robots, "noindex"), "noindex_gained"},
      {"noindex to none", with(base, &PageRecord::robots, "noindex"),
       with(base, &PageRecord::robots, "none"), ""},
      {"noindex lost", with(base, &PageRecord::robots, "noindex"), base, "noindex_lost"},
      // The noindex reason, where the crawl kept it, reads the headers too.
      {"header noindex gained", with(base, &PageRecord::noindex, ""),
       with(base, &PageRecord::noindex, "header"), "noindex_gained", "X-Robots-Tag changed"},
      {"header noindex lost", with(base, &PageRecord::noindex, "header:googlebot"),
       with(base, &PageRecord::noindex, ""), "noindex_lost", "X-Robots-Tag changed"},
      {"meta noindex gained with the reason",
       with(with(base, &PageRecord::robots, "index"), &PageRecord::noindex, ""),
       with(with(base, &PageRecord::robots, "noindex"), &PageRecord::noindex, "meta"),
       "noindex_gained", "meta robots changed"},
      {"unavailable_after passed", with(base, &PageRecord::noindex, ""),
       with(base, &PageRecord::noindex, "unavailable_after:meta"), "noindex_gained",
       "unavailable_after date passed"},
      {"header to meta", with(base, &PageRecord::noindex, "header"),
       with(with(base, &PageRecord::robots, "noindex"), &PageRecord::noindex, "meta"), ""},
      {"robots text only", with(base, &PageRecord::robots, "follow"),
       with(base, &PageRecord::robots, "index"), ""},
      {"h1", base, with(base, &PageRecord::h1, "Other"), "h1"},
      {"all page rules",
       with(with(base, &PageRecord::redirect_to, "https://shop.test/r"), &PageRecord::robots, ""),
       PageRecord{200, nullptr, "text/html", "New", url + "?p=2", "noindex", "New H1", 20000},
       "redirect_target,title,canonical_away,noindex_gained,h1,size", "HTML size changed by +100%"},
  };
  for (const auto& tc : cases) {
    // The page's own address is an argument because the canonical rules depend on it: a new
    // canonical equal to url is "canonical", while one that differs just by a trailing slash is
    // "canonical_away".
    auto got = page_changes(url, tc.p, tc.c);
    EXPECT_EQ(rules_of(got), tc.rules) << tc.name;
    // back() on an empty vector is undefined, so a row that wrongly yields no change is left to
    // the check above. In the "all page rules" row size comes last, and 10000 to 20000 reads
    // +100%.
    if (*tc.last_text && !got.empty()) {
      EXPECT_EQ(got.back().text, tc.last_text) << tc.name;
    }
  }
}

TEST(PageChanges, ValuesAreCarriedAsStored) {
  PageRecord p = html_page(), c = html_page();
  c.status = 404;
  auto got = page_changes("u", p, c);
  // Stops the test here on a wrong count, since the lines below index got[0].
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].before, 200);
  EXPECT_EQ(got[0].after, 404);
  EXPECT_EQ(got[0].text, "HTTP status changed");
  // An absent canonical shows as the empty text; an absent title stays absent.
  p = html_page();
  p.title = nullptr;
  c = html_page();
  // The canonical equals the address passed to page_changes, so the plain rule fires and not the
  // one for a canonical that points away.
  c.canonical = "u";
  got = page_changes("u", p, c);
  ASSERT_EQ(rules_of(got), "title,canonical");
  EXPECT_TRUE(got[0].before.is_null());
  EXPECT_EQ(got[1].before, "");
}

// Values print in Python's manner (None, True, False), and 3.0 keeps its decimal so that it stays
// distinct from the integer 3. Backticks pass through unchanged.
TEST(TextForms, ValuesReadAsPeopleExpect) {
  const std::pair<Json, const char*> cases[] = {
      {"a `b`", "a `b`"}, {3, "3"},          {-7, "-7"},     {3.0, "3.0"},
      {0.1, "0.1"},       {nullptr, "None"}, {true, "True"}, {false, "False"},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(text_form(v), want) << v.dump();
  // The argument is a fraction, not a percentage: 0.2 gives +20%, and 0.125 is 12.5, which rounds
  // to 12.
  EXPECT_EQ(signed_percent(0.2), "+20%");
  EXPECT_EQ(signed_percent(0.125), "+12%");  // halves go to the even neighbour
  EXPECT_EQ(signed_percent(-1), "-100%");
}

// The severity is not passed to make_event; it just picks the rule, "status" for "fail" and
// "title" otherwise, and the event's severity follows from that rule. The address holds angle
// brackets so that escaping can be seen per channel.
Json event(const std::string& severity, const std::string& evidence, Json before = nullptr) {
  return make_event("run-2", severity == "fail" ? "status" : "title", "https://shop.test/<a>",
                    before, 3.0, evidence, 1.5);
}

TEST(MessageForms, EveryChannelGetsItsShape) {
  // The e-mail and Teams texts show the address as it is, with its raw angle brackets; the Slack
  // test below expects them escaped.
  Json f = render(event("fail", "HTTP status changed", 200));
  EXPECT_EQ(f["email"],
            "[FAIL] status: https://shop.test/<a>\n  HTTP status changed\n  before: 200\n  after: "
            "3.0");
  EXPECT_EQ(f["teams"]["text"],
            "**FAIL** status https://shop.test/<a>: HTTP status changed (before: 200, after: 3.0)");
  EXPECT_EQ(f["ntfy"]["priority"], 4);
  EXPECT_EQ(f["ntfy"]["tags"], Json::array({"rotating_light"}));
  EXPECT_EQ(f["ntfy"]["message"], "HTTP status changed. Before: 200. After: 3.0.");
  // The feed and the webhook carry the same object.
  EXPECT_EQ(f["feed"], f["webhook"]);
  EXPECT_EQ(f["feed"]["ts"], 1.5);
  Json r = render(event("review", "x"));
  EXPECT_EQ(r["ntfy"]["priority"], 2);
  EXPECT_EQ(r["ntfy"]["tags"], Json::array({"mag"}));
  // The default before value is null, which the mail prints as None rather than leaving the line
  // out.
  EXPECT_NE(r["email"].get<std::string>().find("before: None"), std::string::npos);
}

TEST(MessageForms, SlackTextIsEscapedAndCut) {
  Json f = render(event("review", "title <!channel> & more"));
  std::string text = f["slack"]["text"]["text"];
  // This also pins the order of escaping: if the ampersand were replaced after the brackets, the
  // text would read "&amp;lt;" and the search would fail.
  EXPECT_NE(text.find("&lt;!channel&gt; &amp; more"), std::string::npos);
  EXPECT_NE(text.find("https://shop.test/&lt;a&gt;"), std::string::npos);
  EXPECT_EQ(text.find('<'), std::string::npos);
  // A long evidence text is cut to what one section may hold, never inside
  // an entity.
  Json g = render(event("review", std::string(2990, 'x') + "&&&&&&&&&&&"));
  // Each ampersand grows to five characters, so the evidence alone becomes 2990 + 11 * 5 = 3045
  // characters before the address is added.
  std::string cut = g["slack"]["text"]["text"];
  EXPECT_LE(cut.size(), SLACK_TEXT);
  // A cut through an entity would leave an ending such as "&am", which matches neither form.
  EXPECT_TRUE(cut.ends_with("&amp;") || cut.ends_with("x")) << cut.substr(cut.size() - 10);
  // The headline of ntfy is cut to 120 characters, counted as characters.
  Json h = make_event("r", "title", std::string(200, 'e') + "\xc3\xa9", nullptr, nullptr, "", 0);
  // size() counts bytes. The two-byte character stands after 200 plain letters, beyond the cut, so
  // 120 bytes here are 120 characters.
  EXPECT_EQ(render(h)["ntfy"]["title"].get<std::string>().size(), 120u);
}

}  // namespace
}  // namespace zelto::alerts
