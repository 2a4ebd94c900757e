// The report document built from run pack records made by hand: what each
// section says for the cases that change its words, and that crawled text
// never reaches the document unescaped.
#include <gtest/gtest.h>

#include "folders/check_library/check_library.h"
#include "outputs/report/facts.h"
#include "outputs/report/report.h"

namespace zelto::report {
namespace {

// A fixed date, so the expected texts do not change from day to day. The second member stays
// empty: it is the callback that supplies the AI visibility summary, which the Visibility tests
// fill in.
const BuildContext kMarch5{"March 5, 2025", {}};

// The status is a Json value and not a number so that a test can pass null for a page that gave no
// answer.
Json page(const std::string& path, Json status = 200, const std::string& type = "text/html") {
  return Json{{"url", "https://shop.test" + path}, {"status", status}, {"content_type", type}};
}

// A run pack with the given pages, checks and findings.
Json pack_of(Json pages, Json checks = Json::array(), Json findings = Json::array()) {
  return Json{{"site", "https://www.shop.test/"},
              {"mode", "full"},
              {"fetched_on", "Monday, March 3, 2025, 9:05 AM CST"},
              {"ledger", {{"start", "https://www.shop.test/"}, {"user_agent", "ZeltoBot"}}},
              {"pages", std::move(pages)},
              {"checks", std::move(checks)},
              {"findings", std::move(findings)},
              {"rendering", {{"on", false}, {"pages", 0}}}};
}

// judged is what a card measures its flagged URLs against, as in "1 of 3 URLs checked (33%)". It
// is given by hand and need not match the number of pages in the pack.
Json check(const std::string& id, const std::string& title, int judged = 10,
           const std::string& grp = "") {
  // The state says pass even for checks that a test then flags, so an issue in the report comes
  // from the findings, not from this field.
  return Json{{"check_id", id},         {"title", title},
              {"pages_judged", judged}, {"acceptance", "Rule of " + id},
              {"state", "pass"},        {"grp", grp}};
}

// A severity of fail is what the document calls Must Fix. The path need not belong to a page of
// the pack: a flagged link target that was not crawled is a case the summary counts apart.
Json finding(const std::string& id, const std::string& path, const std::string& sev = "fail") {
  return Json{{"check_id", id}, {"url", "https://shop.test" + path}, {"severity", sev}};
}

// Text as the document writes it: &, <, >, " and ' escaped.
std::string escaped(const std::string& s) {
  std::string out;
  // Goes through the text once, character by character, so the & of a replacement is never escaped
  // a second time.
  for (char ch : s) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        // The hexadecimal form has to match the document's own letter for letter, because the
        // tests compare raw text and not parsed HTML.
        out += "&#x27;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

// Returns the piece from the start of from to the end of to, both included: for "<a>x</a>y" with
// <a> and </a>, a is 0, b is 4 and the 8 characters "<a>x</a>" come back. It is empty when from
// does not occur and runs to the document's end when to does not. The search for to starts behind
// from, so from may contain it.
std::string between(const std::string& doc, const std::string& from, const std::string& to) {
  auto a = doc.find(from);
  if (a == std::string::npos) return "";
  auto b = doc.find(to, a + from.size());
  return doc.substr(a, b == std::string::npos ? std::string::npos : b + to.size() - a);
}

TEST(Document, CrawledAndSpecTextsAreEscapedAndTheColourChecked) {
  // Markup is put into each source of text in turn: here a check's title and a finding's URL, then
  // the crawl date and the fields of the spec.
  Json d = pack_of(Json::array({page("/")}),
                   Json::array({check("ON-001", "<script>alert(1)</script> (note)")}),
                   Json::array({finding("ON-001", "/?q=<b>")}));
  d["fetched_on"] = "<i>today</i>";
  Json spec = {{"agency", "A&B"},
               {"color", "#123456"},
               {"client", "<Client>"},
               {"notes", "a\n<b>"},
               {"by", "O'Neil \"Jo\""}};
  Built b = build_from_pack(d, spec, kMarch5);
  EXPECT_EQ(b.doc.find("<script>"), std::string::npos);
  // The title's span closes right after the script text, so the bracketed remark at the end of a
  // check's title is not part of that span.
  EXPECT_NE(b.doc.find("&lt;script&gt;alert(1)&lt;/script&gt;</span>"), std::string::npos);
  EXPECT_NE(b.doc.find(":root { --c: #123456;"), std::string::npos);
  EXPECT_NE(b.doc.find("<div class=\"brand\">A&amp;B</div>"), std::string::npos);
  EXPECT_NE(b.doc.find("<b>Prepared for</b>&lt;Client&gt;</div><div><b>Prepared by</b>O&#x27;Neil "
                       "&quot;Jo&quot;</div><div><b>Date</b>March 5, 2025</div>"),
            std::string::npos);
  EXPECT_NE(b.doc.find("Crawled &lt;i&gt;today&lt;/i&gt;</p>"), std::string::npos);
  // The line break in the notes stays a plain line break and is not turned into a tag.
  EXPECT_NE(b.doc.find("<div class=\"note\">a\n&lt;b&gt;</div>"), std::string::npos);
  // The example URL is shown without scheme and host, and its query is escaped like any other
  // text.
  EXPECT_NE(b.doc.find("<li><span class=mono>/?q=&lt;b&gt;</span></li>"), std::string::npos);
  // A backward search from position 0 matches at the very start only, so the document must open
  // with exactly this text.
  EXPECT_EQ(b.doc.rfind("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>SEO "
                        "audit of shop.test</title><style>\n    :root",
                        0),
            0u);
  // The closing tags are 14 characters long, and nothing may follow them, not even a line break.
  EXPECT_EQ(b.doc.substr(b.doc.size() - 14), "</body></html>");
  // The summary carries the raw values, A&B and not its escaped form, since it is data for the
  // caller and not part of the page.
  EXPECT_EQ(b.summary.to_json(),
            (Json{{"host", "shop.test"}, {"issues", 1}, {"agency", "A&B"}, {"color", "#123456"}}));

  // One value for each way to miss the form: a colour name, no hash sign, five digits, seven
  // digits and a number in place of text. None of them is an error; the default colour stands in,
  // in the document and in the summary alike.
  for (const Json& bad :
       {Json("red"), Json("123456"), Json("#12345"), Json("#1234567"), Json(123456)}) {
    Built other = build_from_pack(d, Json{{"color", bad}}, kMarch5);
    EXPECT_NE(other.doc.find(":root { --c: #2F6FEB;"), std::string::npos) << dumps(bad);
    EXPECT_EQ(other.summary.color, "#2F6FEB");
  }
  // Both cases of hex digits are accepted, and the colour is written as it was given, without
  // changing its case.
  EXPECT_NE(build_from_pack(d, Json{{"color", "#abcDEF"}}, kMarch5).doc.find("--c: #abcDEF;"),
            std::string::npos);
}

TEST(Document, SummaryWordsFollowTheCounts) {
  // One page for each outcome the cards tell apart. The first and the image answered 200, giving 2
  // in the first card; 301 and 404 give 1 each; null, 103 and 503 share the last with 3, which
  // makes 7 in all. Just the first page is HTML answering 200, because the image does not count as
  // a page.
  Json pages = Json::array({page("/"), page("/a", 301), page("/b", 404), page("/c", nullptr),
                            page("/d", 103), page("/e", 503), page("/img.png", 200, "image/png")});
  Json checks = Json::array({check("IN-080", "Noindex page", 5), check("IN-088", "Blocked", 5),
                             check("RE-001", "Chain", 5, "redirects")});
  // IN-088 flags a URL that IN-080 flags as well, so it is listed with IN-080 instead of getting a
  // card. That leaves one check with a fail and one without among the cards' counts, plus one
  // listed with another. RE-001 flags two URLs that are not among the pages.
  Json findings =
      Json::array({finding("IN-080", "/"), finding("IN-080", "/a"), finding("IN-088", "/a"),
                   finding("RE-001", "/gone", "review"), finding("RE-001", "/gone2", "review")});
  Built b = build_from_pack(pack_of(pages, checks, findings), Json::object(), kMarch5);
  EXPECT_NE(b.doc.find("</span> and reached 7 URLs, 1 of them HTML pages answering 200. 3 of the 3 "
                       "checks for this crawl ran. Must Fix checks (with a Must Fix flag): 1; "
                       "Review checks (flagged, none Must Fix): 1. Checks listed with another that "
                       "flags the same problem on the same URLs: 1.</p>"),
            std::string::npos)
      << between(b.doc, "<section><h2>Summary", "</p>");
  EXPECT_NE(b.doc.find("<div class=\"card \"><b>2</b><span>Success (2xx)</span></div><div "
                       "class=\"card warn\"><b>1</b><span>Redirection (3xx)</span></div><div "
                       "class=\"card bad\"><b>1</b><span>Client error (4xx)</span></div><div "
                       "class=\"card bad\"><b>3</b><span>Server error (5xx) or no "
                       "response</span></div>"),
            std::string::npos)
      << "no status, 103 and 503 land in the last card: "
      << between(b.doc, "<div class=\"cards\"><div class=\"card \"><b>", "</div></div>");
  // The share counts fetched URLs alone: the first page and /a are flagged, 2 of 7, which is 28.6%
  // and rounds to 29%. The two targets of RE-001 get a sentence of their own, or the share could
  // rise above 100%.
  EXPECT_NE(b.doc.find("<p>2 of 7 URLs (29%) carry at least one flag. 2 more flagged URLs, link or "
                       "canonical targets, were not fetched by the crawl.</p>"),
            std::string::npos);
  EXPECT_NE(b.doc.find("Also flagged: IN-088 Blocked (1 of these URLs)"), std::string::npos);
  EXPECT_EQ(b.summary.issues, 3) << "folded issues count";
  EXPECT_EQ(b.doc.find("<h2>All flags</h2>"), std::string::npos) << "3 issues, top 15";

  // The limit is given as text and works like the number 1. With three issues and one card there
  // is more to list, so the All flags table appears, and the folded check has its row there with
  // the check it belongs to.
  Built top1 = build_from_pack(pack_of(pages, checks, findings), Json{{"top", "1"}}, kMarch5);
  EXPECT_NE(top1.doc.find("<p class=\"mute\">The 1 checks that flag the most URLs, Must Fix before "
                          "Review. Each names its rule and up to 3 example URLs.</p>"),
            std::string::npos);
  EXPECT_NE(top1.doc.find("<td>Blocked <span class=\"mute\">(listed with IN-080)</span></td>"),
            std::string::npos);
}

// Every flagged check the report lists carries what its flag means, how to
// fix it and its source: the cards above, and each check of the All flags
// table beyond them in a row of its own.
TEST(Document, EveryListedCheckSaysWhatItMeansAndHowToFixIt) {
  // With a top of 1, IN-080 takes the single card, as it fails on the most URLs, and the other two
  // checks are left to the table.
  Json pages = Json::array({page("/"), page("/a")});
  Json checks = Json::array({check("IN-080", "Noindex page"), check("IN-088", "Blocked"),
                             check("RE-001", "Chain", 5, "redirects")});
  // The source is set on the pack's checks by hand, while the meaning and the remedy are looked up
  // in the check library by id.
  for (auto& c : checks)
    c["source"] = "https://developers.google.com/search/" + c["check_id"].get<std::string>();
  Json findings = Json::array({finding("IN-080", "/"), finding("IN-080", "/a"),
                               finding("IN-088", "/b"), finding("RE-001", "/gone", "review")});
  Built b = build_from_pack(pack_of(pages, checks, findings), Json{{"top", "1"}}, kMarch5);
  // The expected texts are read from the library and not copied here, so rewording an entry does
  // not break the test. That makes the entry's presence a condition to assert first.
  const Json& lib = library::shared().entry("RE-001");
  ASSERT_TRUE(lib.is_object() && lib.contains("means")) << "the library holds RE-001";
  // Cut to the table's section, because a text found anywhere in the document could just as well
  // stand on the card.
  const std::string table = between(b.doc, "<h2>All flags</h2>", "</section>");
  for (const char* id : {"IN-088", "RE-001"}) {
    const Json& e = library::shared().entry(id);
    SCOPED_TRACE(id);
    EXPECT_NE(table.find("<b>What it means:</b> " + escaped(e["means"].get<std::string>())),
              std::string::npos);
    EXPECT_NE(table.find("<b>How to fix:</b> " + escaped(e["fix"].get<std::string>())),
              std::string::npos);
    EXPECT_NE(table.find("https://developers.google.com/search/" + std::string(id)),
              std::string::npos);
  }
  const std::string cards = between(b.doc, "<h2>Flags to fix first</h2>", "</section>");
  const Json& first = library::shared().entry("IN-080");
  EXPECT_NE(cards.find("<b>What it means:</b> " + escaped(first["means"].get<std::string>())),
            std::string::npos);
  // The counterpart of the search above: the same text must be on the card and must be missing
  // from the table.
  EXPECT_EQ(table.find("<b>What it means:</b> " + escaped(first["means"].get<std::string>())),
            std::string::npos)
      << "the card's texts are not said twice";
}

// A card's rule stops at the end of a sentence: the sentences that fit in
// 400 characters, the first whole however long. A check is filed under its
// library's category, on its card and in the category table.
TEST(Document, ACardsRuleEndsASentenceAndItsCategoryIsTheLibrarys) {
  // Under 400 characters by itself and above that with the second sentence, so the cut has to fall
  // exactly between the two. The semicolon, the brackets and the braces inside must not be taken
  // for the end of a sentence.
  const std::string first =
      "Fails when the shown text of an HTML page holds template code that was never filled in "
      "(placeholders such as {{ name }}, template tags, unexpanded variables, [object Object]); "
      "an element whose whole text is a leftover value (undefined, null, NaN, TODO, FIXME, TBD) "
      "fails too, while double-brace placeholders that a script framework on the page fills in "
      "the browser are raised for review.";
  const std::string second =
      " Text inside code, pre, samp, kbd, var, script, style, textarea, template and noscript "
      "is not read.";
  // 11 + 420 + 9 = 440 characters, more than the limit in one sentence. It is shown whole, and the
  // short sentence after it is dropped.
  const std::string long_first = "Fails when " + std::string(420, 'x') + " is seen.";
  struct Row {
    std::string rule, shown;
  };
  // The last row is the plain case: both sentences fit, so the rule comes out unchanged.
  const std::vector<Row> rows = {
      {first + second, first},
      {long_first + " Then more.", long_first},
      {"Fails on a short rule. It shows whole.", "Fails on a short rule. It shows whole."},
  };
  for (const Row& row : rows) {
    Json c = check("IN-121", "Page Shows Template Code");
    c["acceptance"] = row.rule;
    Built b = build_from_pack(
        pack_of(Json::array({page("/")}), Json::array({c}), Json::array({finding("IN-121", "/")})),
        Json::object(), kMarch5);
    const std::string cards = between(b.doc, "<h2>Flags to fix first</h2>", "</section>");
    // The closing tag is part of the search, so the rule must end right there, with no further
    // words and no dots to mark a cut.
    EXPECT_NE(cards.find("<div class=\"rule\">" + escaped(row.shown) + "</div>"), std::string::npos)
        << row.rule.substr(0, 60) << "\n"
        << cards;
  }
  // The check is given the group language on purpose: the group in the pack must not decide the
  // category when the library holds one.
  Json checks = Json::array({check("ON-033", "Spelling Mistakes in Main Text", 10, "language")});
  Built b = build_from_pack(
      pack_of(Json::array({page("/")}), checks, Json::array({finding("ON-033", "/", "review")})),
      Json::object(), kMarch5);
  EXPECT_NE(b.doc.find("ON-033 \u00b7 Content \u00b7"), std::string::npos);
  // The category table is searched apart from the cards, since the two could disagree and the word
  // Content may stand elsewhere in the document.
  const std::string table = between(b.doc, "<h3>Flags by category</h3>", "</table>");
  EXPECT_NE(table.find("<tr><td>Content</td>"), std::string::npos) << table;
  EXPECT_EQ(table.find("<tr><td>Accessibility</td>"), std::string::npos) << table;
}

TEST(Document, EmptyRunSaysSoWithoutFailing) {
  // Besides having no pages, the pack lacks the keys for checks and findings altogether, which
  // must read the same as empty lists.
  Json d = pack_of(Json::array());
  d.erase("checks");
  d.erase("findings");
  d["stopped"] = {{"stage", "crawling"}};
  Built b = build_from_pack(d, Json{{"examples", "0"}}, kMarch5);
  // The brackets are empty because there is no share of zero pages; a division here would have no
  // result to print.
  EXPECT_NE(b.doc.find("<p>0 of 0 URLs () carry at least one flag.</p>"), std::string::npos);
  EXPECT_NE(b.doc.find("its numbers cover the 0 URLs fetched"), std::string::npos);
  // An examples limit of "0", given as text, is a valid number and is not replaced by the default.
  // The section is kept and says that nothing was flagged.
  EXPECT_NE(b.doc.find("The 0 checks that flag the most URLs, Must Fix before Review. Each names "
                       "its rule and up to 0 example URLs.</p><p>No check flagged a URL in this "
                       "crawl.</p></section>"),
            std::string::npos);
  // The pack's mode full is translated into words for the reader.
  EXPECT_NE(b.doc.find("<td>Spider (follow links)</td>"), std::string::npos);
  EXPECT_NE(b.doc.find("<td>Off: the raw HTML was checked</td>"), std::string::npos);
  EXPECT_NE(b.doc.find("<td>March 5, 2025 with Zelto SEO Platform</td>"), std::string::npos);
}

// Each case spoils a copy of a pack that is sound otherwise, or its spec. Error is demanded by
// type, so an exception that escapes from the JSON library would fail the test: the caller must
// get a sentence, not a parser's message.
TEST(Document, BadSpecLimitsAndMissingPartsFailWithSentences) {
  Json d = pack_of(Json::array({page("/")}));
  // Limits may come as text, but the text must be a whole number; 2.5 is neither rounded nor cut.
  EXPECT_THROW(build_from_pack(d, Json{{"top", "2.5"}}, kMarch5), Error);
  EXPECT_THROW(build_from_pack(d, Json::array(), kMarch5), Error);
  Json no_site = d;
  no_site["site"] = nullptr;
  EXPECT_THROW(build_from_pack(no_site, Json::object(), kMarch5), Error);
  // A missing ledger is an error, whereas the next test shows that a ledger lacking its start and
  // user agent is accepted.
  Json no_ledger = d;
  no_ledger.erase("ledger");
  EXPECT_THROW(build_from_pack(no_ledger, Json::object(), kMarch5), Error);
}

TEST(Document, ChangesAndCrawlMethod) {
  Json d = pack_of(Json::array({page("/")}));
  // Each changed URL maps to the list of its changed fields, and the report turns this around to
  // count URLs per field. The old crawl's name holds markup because it is text like any other and
  // must be escaped.
  d["changes"] = {{"compared_with", "shop-<old>"},
                  {"changed",
                   {{"https://shop.test/", {"title", "h1"}},
                    {"https://shop.test/a", {"h1", "mystery"}},
                    {"https://shop.test/b", {"status"}}}},
                  {"new", {"https://shop.test/n"}}};
  d["ledger"] = {{"interrupted", true}};
  d["mode"] = "sample";
  d["rendering"] = {{"on", true}, {"pages", 1234}};
  Built b = build_from_pack(d, Json::object(), kMarch5);
  // H1 changed on two URLs and comes first. The fields with one URL each follow in the order they
  // were met: title on the first URL, mystery on the second, status on the third. A field without
  // a known label appears under its own name instead of being lost.
  EXPECT_NE(b.doc.find("<p>Compared with the crawl of shop-&lt;old&gt;: 3 URLs changed and 1 are "
                       "new.</p><table><tr><th>Change</th><th class=\"n\">URLs</th></tr><tr><td>"
                       "H1</td><td class=\"n\">2</td></tr><tr><td>Title</td><td class=\"n\">1</td>"
                       "</tr><tr><td>mystery</td><td class=\"n\">1</td></tr><tr><td>Status code</"
                       "td><td class=\"n\">1</td></tr></table>"),
            std::string::npos)
      << between(b.doc, "<h2>Changes", "</section>");
  // The ledger here holds neither a start URL nor a user agent: the first falls back to the pack's
  // site, the second leaves an empty cell.
  EXPECT_NE(b.doc.find("<td style=\"width:45mm\" class=\"mute\">Start URL</td><td>https://"
                       "www.shop.test/</td></tr><tr><td style=\"width:45mm\" class=\"mute\">User "
                       "agent</td><td></td></tr><tr><td style=\"width:45mm\" class=\"mute\">Crawl "
                       "mode</td><td></td>"),
            std::string::npos)
      << "a sample crawl without a ledger shows no mode";
  EXPECT_NE(b.doc.find("<td>1,234 pages rendered with Chrome</td>"), std::string::npos);

  // A comparison that found nothing changed and nothing new gives no section at all, rather than
  // an empty table.
  d["changes"] = {{"compared_with", "x"}, {"changed", Json::object()}, {"new", Json::array()}};
  EXPECT_EQ(build_from_pack(d, Json::object(), kMarch5).doc.find("Changes since"),
            std::string::npos);
}

TEST(Document, ClicksOrderTheIssuesAndShowOnTheirCards) {
  Json pages = Json::array({page("/"), page("/a"), page("/b")});
  // Three states are needed: /a has clicks, /b has a count of zero and the first page has no
  // count.
  pages[1]["clicks"] = 50;
  pages[2]["clicks"] = 0;
  Json checks = Json::array({check("QQ-001", "Many", 3), check("QQ-002", "Clicked", 3)});
  // The check named Many flags more URLs but collects 0 clicks, and Clicked flags one URL with 50,
  // so ordering by URLs and ordering by clicks give opposite results.
  Json findings =
      Json::array({finding("QQ-001", "/"), finding("QQ-001", "/b"), finding("QQ-002", "/a")});
  Built b = build_from_pack(pack_of(pages, checks, findings), Json::object(), kMarch5);
  auto clicked = b.doc.find("<span>Clicked</span>"), many = b.doc.find("<span>Many</span>");
  ASSERT_NE(clicked, std::string::npos);
  EXPECT_LT(clicked, many) << "more clicks first, before more URLs";
  // An id that the library does not know is filed under Other.
  EXPECT_NE(b.doc.find("QQ-002 \u00b7 Other \u00b7 1 of 3 URLs checked (33%) \u00b7 50 Google "
                       "Search Console clicks on these pages</div>"),
            std::string::npos);
  // As this run has click data, a check whose pages got none says 0 instead of leaving the clicks
  // out.
  EXPECT_NE(b.doc.find("2 of 3 URLs checked (67%) \u00b7 0 Google Search Console clicks"),
            std::string::npos);
  EXPECT_NE(b.doc.find("The 2 checks whose flagged pages get the most Search Console clicks"),
            std::string::npos);
}

// An AI visibility summary as the summary module gives it.
Json summary_with(std::int64_t j, std::int64_t s, std::int64_t p, std::int64_t v) {
  // The page list and the groups are the same for every caller; the arguments set the totals
  // alone. Eleven pages are one more than the report lists, and the first four are those that need
  // JavaScript. With 40, 30, 6 and 4 the totals also agree with the sum of the two groups.
  Json pages = Json::array();
  for (int i = 0; i < 11; ++i) {
    pages.push_back(Json::array({"https://shop.test/p" + std::to_string(i) + "?x=<1>", "Shop",
                                 i < 4 ? "Needs JavaScript" : "Partly in the HTML", ""}));
  }
  return Json{{"rendering",
               {{"html", j},
                {"judged", j},
                {"server", s},
                {"partial", p},
                {"javascript", v},
                {"groups", Json::array({Json::array({"Shop & <Co>", 30, 20, 6, 4}),
                                        Json::array({"Other pages", 10, 10, 0, 0})})},
                {"pages", pages}}},
              {"agents", Json::array({{{"name", "GPTBot"},
                                       {"assistant", "ChatGPT"},
                                       {"role", ""},
                                       {"robots_allowed", 1200},
                                       {"robots_of", 1200},
                                       {"gets_page", 5},
                                       {"sampled", 5}},
                                      {{"name", "ClaudeBot"},
                                       {"assistant", "Claude"},
                                       {"role", ""},
                                       {"robots_allowed", 0},
                                       {"robots_of", 1200},
                                       {"gets_page", 0},
                                       {"sampled", 0}}})},
              {"robots_only", Json::array({{{"name", "Bytespider"}}})},
              {"checked_on", "March 4, 2025"},
              {"sampled", 5},
              {"ai_checks",
               {{"ran", 12},
                {"passed", 9},
                {"flagged", Json::array({Json::array({"AI-001", "Answer <box>", 1500})})},
                {"not_run", 5}}}};
}

TEST(Visibility, RenderingCrawlerAndCheckBlocksFromTheSummary) {
  Json d = pack_of(Json::array({page("/")}));
  // The callback ignores the pack it is handed and returns the ready-made summary, so this test
  // covers how the document words it and not how it is measured.
  BuildContext ctx{"March 5, 2025", [](const Json&) { return summary_with(40, 30, 6, 4); }};
  std::string doc = build_from_pack(d, Json::object(), ctx).doc;
  // The shares are taken of the judged pages: 30, 6 and 4 of 40 are 75, 15 and 10%.
  EXPECT_NE(doc.find("<p>30 of the 40 HTML pages (75%) carry their content in the HTML the server "
                     "sends, 6 (15%) only part of it, and 4 (10%) need JavaScript to show it: a "
                     "crawler that does not run JavaScript reads them without that content.</p>"),
            std::string::npos);
  EXPECT_NE(
      doc.find("<div class=\"card \"><b>30</b><span>In the HTML</span></div><div class=\"card "
               "warn\"><b>6</b><span>Partly in the HTML</span></div><div class=\"card "
               "bad\"><b>4</b><span>Needs JavaScript</span></div>"),
      std::string::npos);
  // The bar shows the group's share of pages with their content in the HTML: 20 of 30 is 66.7%.
  // The group's name is crawled text and is escaped.
  EXPECT_NE(doc.find("<tr><td>Shop &amp; &lt;Co&gt;</td><td class=\"n\">30</td><td class=\"n\">20"
                     "</td><td class=\"n\">6</td><td class=\"n\">4</td><td><span class=\"bar \"><i "
                     "style=\"width:66.7%\"></i></span></td></tr>"),
            std::string::npos);
  // The sentence gives the full number of pages, so a reader knows that the list below it has been
  // cut.
  EXPECT_NE(doc.find("Pages whose content is not all in the HTML, the first 10 of 11 (the workbook "
                     "lists them all):</p>"),
            std::string::npos);
  EXPECT_NE(doc.find("<li>/p0?x=&lt;1&gt; \u00b7 Needs JavaScript</li>"), std::string::npos);
  // Pages are numbered from 0, so p10 is the eleventh. The question mark is where its path ends.
  EXPECT_EQ(doc.find("/p10?"), std::string::npos) << "ten items at most";
  EXPECT_NE(doc.find("of the 1,200 HTML pages, and what the server hands it, on 5 pages fetched as "
                     "that crawler on March 4, 2025. A simulation"),
            std::string::npos);
  EXPECT_NE(doc.find("<tr><td><b>GPTBot</b></td><td>ChatGPT</td><td><span class=\"tag \">Allowed"
                     "</span> <span class=\"mute\">1,200 of 1,200</span></td><td><span class=\"tag "
                     "\">Full page</span> <span class=\"mute\">5 of 5</span></td></tr>"),
            std::string::npos);
  // A crawler that was never sampled reads "Not checked", which must stay distinct from one that
  // was refused the page: 0 of 0 is no result, while 0 of 1,200 in robots.txt is a plain block.
  EXPECT_NE(doc.find("<span class=\"tag fix\">Blocked</span> <span class=\"mute\">0 of 1,200"
                     "</span></td><td><span class=\"tag fix\">Not checked</span>"),
            std::string::npos);
  // This entry holds a name and nothing else. The missing counts read as 0 of 0 and are not called
  // blocked, and the missing assistant leaves its cell empty.
  EXPECT_NE(doc.find("<tr><td><b>Bytespider</b></td><td></td><td><span class=\"tag fix\">No HTML "
                     "page</span> <span class=\"mute\">0 of 0</span></td><td class=\"mute\">"
                     "robots.txt only</td></tr>"),
            std::string::npos);
  // The numbers come from separate fields and are not worked out from each other: 12 ran, 9
  // passed, and the 1 is the length of the flagged list. They need not add up, and here they do
  // not.
  EXPECT_NE(
      doc.find(
          "<p>12 AI Search checks ran: 9 flag no URL, 1 flag URLs. 5 more need a "
          "connection or a setting this crawl did not have.</p><table><tr><th class=\"one\">ID</th>"
          "<th>Check</th><th class=\"n\">URLs</th></tr><tr><td class=\"mono one\">AI-001"
          "</td><td>Answer &lt;box&gt;</td><td class=\"n\">1,500</td></tr></table>"),
      std::string::npos);
}

TEST(Visibility, WordsForOneAndNoneAndSmallShares) {
  struct Case {
    // Pages judged, then those whose content is in the HTML, partly in it, or in need of
    // JavaScript. The cases cover no such page, a single one, where verb and pronoun turn
    // singular, and shares that rounding would distort: 199 of 200 must not read as 100%, nor 1 of
    // 200 as 0%. A kind with no pages is left out of the sentence.
    std::int64_t j, s, p, v;
    const char* text;
  } cases[] = {
      {12, 12, 0, 0,
       "<p>12 of the 12 HTML pages (100%) carry their content in the HTML the server sends. No "
       "page "
       "needs JavaScript to show its content.</p>"},
      {4, 3, 0, 1,
       "<p>3 of the 4 HTML pages (75%) carry their content in the HTML the server sends, and 1 "
       "(25%) needs JavaScript to show it: a crawler that does not run JavaScript reads it without "
       "that content.</p>"},
      {200, 199, 1, 0,
       "<p>199 of the 200 HTML pages (&gt;99%) carry their content in the HTML the server sends, 1 "
       "(&lt;1%) only part of it. No page needs JavaScript to show its content.</p>"},
  };
  for (const auto& c : cases) {
    Json s = summary_with(c.j, c.s, c.p, c.v);
    // Builds the section alone, without a pack around it, since nothing but the summary decides
    // its words.
    std::string doc = aivis_section(s);
    EXPECT_NE(doc.find(c.text), std::string::npos) << doc.substr(0, 600);
  }
}

// What the run has no data for is left out of the client report, never a
// page of not-yet sentences: the crawl's description names it once.
TEST(Visibility, WhatWasNotMeasuredIsLeftOutAndNamedOnce) {
  const std::string section = "<h2>Rendering and AI Visibility</h2>";
  const std::string rendering = "<h3>Rendering</h3>";
  const std::string crawlers = "<h3>AI Crawlers</h3>";
  const std::string checks = "<h3>AI Search Checks</h3>";
  // The list of crawlers known from robots.txt alone is still filled here, so the section on
  // crawlers hangs on the agents and does not appear for that list by itself.
  Json no_agents = summary_with(40, 30, 6, 4);
  no_agents["agents"] = Json::array();
  struct Row {
    const char* what;
    // Without a value the context's callback reports that the run has no summary, which differs
    // from a summary whose counts are zero. In the zero case the groups and pages are still
    // filled, so the count of pages decides whether the rendering block is shown.
    std::optional<Json> summary;
    std::vector<std::string> shown, left_out;
    const char* not_measured;  // the row of "How this crawl was made", "" = none
  } rows[] = {
      {"no summary",
       std::nullopt,
       {},
       {section, rendering, crawlers, checks},
       "Rendering and AI visibility: how much of each page is in the HTML the server sends, what "
       "AI crawlers may take and are served (this crawl has no AI visibility summary)"},
      {"a summary without rendering",
       summary_with(0, 0, 0, 0),
       {section, crawlers, checks},
       {rendering},
       "How much of each page is in the HTML the server sends (measured by crawls made since Zelto "
       "judges it)"},
      {"a summary without AI crawlers",
       no_agents,
       {section, rendering, checks},
       {crawlers},
       "What AI crawlers are served (no pages were fetched as AI crawlers for this crawl)"},
      {"a full summary",
       summary_with(40, 30, 6, 4),
       {section, rendering, crawlers, checks},
       {},
       ""},
  };
  for (const auto& r : rows) {
    Json d = pack_of(Json::array({page("/")}));
    // Captures the row by reference, which holds because the document is built before the loop
    // moves on.
    BuildContext ctx{"March 5, 2025", [&](const Json&) { return r.summary; }};
    std::string doc = build_from_pack(d, Json::object(), ctx).doc;
    for (const auto& part : r.shown) EXPECT_NE(doc.find(part), std::string::npos) << r.what;
    for (const auto& part : r.left_out) EXPECT_EQ(doc.find(part), std::string::npos) << r.what;
    EXPECT_EQ(doc.find("Not available yet"), std::string::npos) << r.what;
    EXPECT_EQ(doc.find("Not checked for this crawl"), std::string::npos) << r.what;
    // When the document has no such row, between gives an empty text, and the full summary case
    // relies on exactly that.
    std::string row =
        between(doc, "<td style=\"width:45mm\" class=\"mute\">Not measured</td>", "</tr>");
    if (std::string(r.not_measured).empty()) {
      EXPECT_EQ(row, "") << r.what;
    } else {
      // Both cell tags are part of the search, so the cell must hold this sentence and nothing
      // more; a second unmeasured thing named beside it would fail the row.
      EXPECT_NE(row.find(std::string("<td>") + r.not_measured + "</td>"), std::string::npos)
          << r.what << ": " << row;
    }
  }
}

}  // namespace
}  // namespace zelto::report
