// The search and AI-visibility joins, called as pack calls them: on a read-
// only connection to a real crawl database, a page list and a record.
#include <gtest/gtest.h>

#include "outputs/pack/pack.h"
#include "run_folder.h"

namespace zelto::pack {
namespace {

using testing::RunFolder;

// Builds the least a page needs for both joins: the address for the search figures, and status 200
// with an HTML type so that join_ai counts it for robots.txt.
Json pages_of(std::initializer_list<const char*> urls) {
  Json pages = Json::array();
  for (const char* u : urls) {
    pages.push_back(Json{{"url", u}, {"status", 200}, {"content_type", "text/html"}});
  }
  return pages;
}

// A run folder to which no source row or robots text was added. The record must stay an empty
// object, not gain null members, and the pages must come back as they went in.
TEST(JoinSearch, NoSourceRowsTableAddsNothing) {
  RunFolder r;
  Json pages = pages_of({"https://shop.test/"});
  Json d = Json::object();
  join_search(r.db, pages, d);
  join_ai(r.db, pages, d);
  EXPECT_EQ(d, Json::object());
  EXPECT_EQ(pages, pages_of({"https://shop.test/"}));
}

// One stored key may serve several forms of an address, and the table sets the limits. Slashes at
// the end are ignored on either side; for this figure a query, a fragment, the scheme and the case
// of the host are not.
TEST(JoinSearch, AddressLookupToleratesSlashesQueriesAndFragmentsOnly) {
  RunFolder r;
  // 3.25 lies exactly halfway between two tenths, so it shows the rounding rule: half to even
  // gives 3.2 where rounding up would give 3.3.
  r.source_row("gsc", "page", "https://shop.test/a/", R"({"position": 3.25})");
  // A position of 0 is a value and must come out as 0.0; only the null of the next row gives no
  // member.
  r.source_row("gsc", "page", "https://shop.test/q?x=1", R"({"position": 0})");
  r.source_row("gsc", "page", "https://shop.test/n", R"({"position": null})");
  r.source_row("gsc", "page", "https://Shop.test/case", R"({"position": 1})");
  struct Case {
    const char* url;
    Json g_pos;  // null: no key
    const char* why;
  } cases[] = {
      {"https://shop.test/a", 3.2, "key has a slash, page has none; halves go to even"},
      {"https://shop.test/a//", 3.2, "page has two"},
      {"https://shop.test/a?utm=1#top", nullptr,
       "a copy adding a query is another page to Google: no position of its bare page"},
      {"https://shop.test/a#top", nullptr, "nor does a copy with a fragment"},
      {"https://shop.test/q?x=1", 0.0, "a stored key with a query is found exactly"},
      {"https://shop.test/q", nullptr, "but not by the bare address"},
      {"https://shop.test/n", nullptr, "a null position gives no key"},
      {"http://shop.test/a", nullptr, "another scheme"},
      {"https://shop.test/case", nullptr, "host case counts"},
  };
  // These pages have an address and nothing else: the search join reads no status or type. They
  // stand in the order of the cases, which lets one index serve both lists below.
  Json pages = Json::array();
  for (const auto& c : cases) pages.push_back(Json{{"url", c.url}});
  Json d = Json::object();
  join_search(r.db, pages, d);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].g_pos.is_null()) {
      // Asks for the member to be absent, which is stricter than a null value would be.
      EXPECT_FALSE(pages[i].contains("g_pos")) << cases[i].why;
    } else {
      EXPECT_EQ(dumps(pages[i]["g_pos"]), dumps(cases[i].g_pos)) << cases[i].why;
    }
  }
}

// Also covers what is left out of a list: keys without a usable address, and queries beyond the
// tenth.
TEST(JoinSearch, QueriesRankByClicksThenImpressionsThenText) {
  RunFolder r;
  // "c" leads with the text "7" read as a number. "a" and "b" tie on clicks and impressions, so
  // the query text decides, against the order of insertion. The rows with 100 clicks would head
  // any list they joined, which makes a badly split key easy to see.
  const char* rows[][2] = {
      {"b|https://shop.test/p", R"({"clicks": 5, "impressions": 10, "position": 2.25})"},
      {"a|https://shop.test/p", R"({"clicks": 5, "impressions": 10})"},
      {"c|https://shop.test/p", R"({"clicks": "7", "impressions": 1, "position": 1})"},
      {"z|https://shop.test/s/", R"({"clicks": 1})"},
      {"no bar here", R"({"clicks": 100})"},
      {"x|", R"({"clicks": 100})"},
      {"a|b|https://shop.test/other", R"({"clicks": 1})"},
  };
  for (const auto& row : rows) r.source_row("gsc", "query_page", row[0], row[1]);
  // Eleven queries, one more than a page keeps, so the full count and the length of the list must
  // differ.
  for (int i = 0; i < 11; ++i) {
    r.source_row("gsc", "query_page", "q" + std::to_string(i) + "|https://shop.test/many",
                 R"({"clicks": 1})");
  }
  Json pages = pages_of({"https://shop.test/p", "https://shop.test/many", "https://shop.test/none",
                         "https://shop.test/s"});
  Json d = Json::object();
  join_search(r.db, pages, d);
  // A row without a position is listed with 0.0, and 2.25 becomes 2.2 by the same half-to-even
  // rule.
  EXPECT_EQ(dumps(pages[0]["g_q"]), R"([["c", 7, 1, 1.0], ["a", 5, 10, 0.0], ["b", 5, 10, 2.2]])");
  EXPECT_EQ(pages[0]["g_query"], "c");
  EXPECT_EQ(pages[0]["g_queries"], 3);
  EXPECT_EQ(pages[1]["g_queries"], 11) << "all counted";
  EXPECT_EQ(pages[1]["g_q"].size(), 10u) << "ten kept";
  EXPECT_FALSE(pages[2].contains("g_queries"));
  EXPECT_EQ(pages[3]["g_query"], "z") << "grouped under the address with a slash";
  // Counts listed pages that received queries: /p, /many and /s. /none has no rows, and /other has
  // a row but is not in the page list.
  EXPECT_EQ(d["gsc_queries"], Json::parse(R"({"pages": 3, "kept": 10})"));
}

// Page /a has full rows and /b sparse ones, to show which members are left out and which still
// appear.
TEST(JoinSearch, InspectionAndAnalytics) {
  RunFolder r;
  r.source_row(
      "gsc", "inspection", "https://shop.test/a",
      R"({"indexStatusResult": {"coverageState": "Submitted and indexed", "verdict": "PASS",
                   "googleCanonical": "https://shop.test/a", "lastCrawlTime": "2025-03-01T10:00:00Z"}})");
  // Has no indexStatusResult. The page still gets g_verdict and g_pass but no g_canonical, and the
  // row counts in gsc_inspected.
  r.source_row("gsc", "inspection", "https://shop.test/b", R"({"other": 1})");
  // Sessions are shown as the whole number 12, but the rate is taken from the unrounded 12.9.
  // Dividing by 12 would give 0.4167 in place of 0.3876.
  r.source_row("ga4", "landing_organic", "https://shop.test/a",
               R"({"sessions": "12.9", "keyEvents": 2, "engagedSessions": 5})");
  // Zero sessions are shown as 0, and the rate is left out because there is nothing to divide by.
  r.source_row("ga4", "landing_organic", "https://shop.test/b", R"({"sessions": 0})");
  r.source_row("ga4", "landing_ai", "https://shop.test/a", R"({"sessions": 3})");
  r.source_row("ga4", "views", "https://shop.test/a", R"({"screenPageViews": "", "views": 44})");
  r.setting("source_ga4", "GA4: 2 pages");
  Json pages = pages_of({"https://shop.test/a", "https://shop.test/b"});
  Json d = Json::object();
  join_search(r.db, pages, d);
  EXPECT_EQ(pages[0]["g_verdict"], "Submitted and indexed");
  EXPECT_EQ(pages[0]["g_pass"], "PASS");
  EXPECT_EQ(pages[0]["g_lastcrawl"], "2025-03-01");
  EXPECT_EQ(pages[1]["g_verdict"], "");
  EXPECT_EQ(pages[1]["g_pass"], "") << "an inspection without a status still counts";
  EXPECT_FALSE(pages[1].contains("g_canonical"));
  EXPECT_EQ(d["gsc_inspected"], 2);
  EXPECT_EQ(pages[0]["ga_sessions"], 12);
  EXPECT_EQ(pages[0]["ga_keyev"], 2);
  EXPECT_EQ(dumps(pages[0]["ga_engrate"]), "0.3876") << "5 / 12.9, four places";
  EXPECT_EQ(pages[0]["ga_ai"], 3);
  EXPECT_EQ(pages[0]["ga_views"], 44);
  EXPECT_EQ(pages[1]["ga_sessions"], 0);
  EXPECT_FALSE(pages[1].contains("ga_engrate")) << "no rate without sessions";
  // Both landing rows count, the one with zero sessions included; said repeats the stored line
  // unchanged.
  EXPECT_EQ(d["ga4"], Json::parse(R"({"pages": 2, "said": "GA4: 2 pages"})"));
}

TEST(JoinAi, BingNumbersReadAsTheJoinReadsThem) {
  // Commas are dropped wherever they stand, so "1,5" is 15, and a closing % may follow a space but
  // not precede one. A numeric 0 passes the choice on to the next citation name, while the text
  // "0" or "n/a" ends it. Decimals are cut toward zero: 12.9 gives 12 and -3.7 gives -3. For
  // impressions the first key containing the word in small letters decides, even if it holds no
  // number.
  struct Case {
    const char* data;
    Json cited, impr;  // null: no key
  } cases[] = {
      {R"({"citations": "1,234"})", 1234, nullptr},
      {R"({"citations": "1,5"})", 15, nullptr},
      {R"({"citations": "45%"})", 45, nullptr},
      {R"({"citations": "12 %"})", 12, nullptr},
      {R"({"citations": "12% "})", nullptr, nullptr},
      {R"({"citations": "n/a", "cited": 5})", nullptr, nullptr},
      {R"({"citations": 0, "citation count": "7"})", 7, nullptr},
      {R"({"citations": "0"})", 0, nullptr},
      {R"({"citations": 0})", nullptr, nullptr},
      {R"({"citations": 0, "citation count": 0, "cited": 0})", 0, nullptr},
      {R"({"cited": 12.9, "ai impressions": -3.7})", 12, -3},
      {R"({"cited": 1, "impressions x": "n/a", "impressions y": 40})", 1, nullptr},
      {R"({"cited": 1, "Impressions": 40})", 1, nullptr},
  };
  for (const auto& c : cases) {
    RunFolder r;
    // The stored key has both a slash and a fragment that the page lacks, so each case also
    // depends on the address being matched without them.
    r.source_row("bing", "ai_page", "https://shop.test/x/#top", c.data);
    Json pages = pages_of({"https://shop.test/x"});
    Json d = Json::object();
    // Bing's figures on the pages come from join_search; join_ai is not called here at all.
    join_search(r.db, pages, d);
    EXPECT_EQ(pages[0].contains("bi_cited") ? pages[0]["bi_cited"] : Json(), c.cited) << c.data;
    EXPECT_EQ(pages[0].contains("bi_aiimpr") ? pages[0]["bi_aiimpr"] : Json(), c.impr) << c.data;
  }
}

TEST(JoinAi, BingSummaryAndRobotsVerdictsOfTheAiCrawlers) {
  RunFolder r;
  // Matches both /a and /a/ in the list below, though the second is a redirect: the Bing join does
  // not look at the status.
  r.source_row("bing", "ai_page", "https://shop.test/a/", R"({"citations": 2, "impressions": 9})");
  r.source_row("bing", "ai_page", "https://shop.test/e", R"({})");
  // GPTBot is kept from one folder and ClaudeBot from the whole site. The other agents have no
  // group and there is no group for *, so nothing is closed to them.
  r.setting("robots_txt",
            "User-agent: GPTBot\nDisallow: /private\n\nUser-agent: ClaudeBot\nDisallow: /\n");
  // Each page differs from a plain HTML page in one respect: a charset after the type, a redirect,
  // another scheme with a type in capitals, a closed folder, and a null type. Only the first and
  // fourth count as HTML.
  Json pages = Json::array({
      Json{{"url", "https://shop.test/a"},
           {"status", 200},
           {"content_type", "text/html; charset=utf-8"}},
      Json{{"url", "https://shop.test/a/"}, {"status", 301}, {"content_type", "text/html"}},
      Json{{"url", "http://shop.test/a"}, {"status", 200}, {"content_type", "TEXT/HTML"}},
      Json{{"url", "https://shop.test/private/x"}, {"status", 200}, {"content_type", "text/html"}},
      Json{{"url", "https://shop.test/e"}, {"status", 200}, {"content_type", nullptr}},
  });
  Json d = Json::object();
  join_search(r.db, pages, d);
  join_ai(r.db, pages, d);
  EXPECT_EQ(pages[0]["bi_cited"], 2);
  EXPECT_EQ(pages[1]["bi_aiimpr"], 9) << "every status may match a Bing row";
  EXPECT_FALSE(pages[2].contains("bi_cited")) << "another scheme";
  EXPECT_FALSE(pages[4].contains("bi_cited")) << "an empty row";
  // The page and its redirecting twin take the one stored row: one cited page.
  EXPECT_EQ(d["bing_ai"], Json::parse(R"({"pages": 1, "impressions": true})"));
  // /a is outside /private, so GPTBot may read it and ClaudeBot alone is listed.
  EXPECT_EQ(pages[0]["ai_blocked"], Json::parse(R"(["ClaudeBot"])"));
  EXPECT_EQ(pages[3]["ai_blocked"], Json::parse(R"(["GPTBot", "ClaudeBot"])"));
  EXPECT_FALSE(pages[1].contains("ai_blocked")) << "a redirect is no HTML page";
  EXPECT_FALSE(pages[2].contains("ai_blocked")) << "capital letters are no HTML type";
  // Two pages count as HTML, so ClaudeBot is refused 2 and GPTBot 1. Compared as text to fix the
  // order of the agents and to require a 0 for those refused nowhere.
  EXPECT_EQ(
      dumps(d["ai_robots"]),
      R"({"agents": ["GPTBot", "OAI-SearchBot", "ClaudeBot", "PerplexityBot", "Google-Extended"], )"
      R"("blocked": {"GPTBot": 1, "OAI-SearchBot": 0, "ClaudeBot": 2, "PerplexityBot": 0, "Google-Extended": 0}, "html": 2})");
}

// A stored text that reports robots.txt as unavailable is not parsed as rules: it closes every
// page to all five agents. The second run shows the other end, where the join leaves pages and
// record untouched.
TEST(JoinAi, UnreachableRobotsRefusesEveryAgentAndNoRobotsTextAddsNothing) {
  RunFolder r;
  r.setting("robots_txt", "unavailable: timed out");
  Json pages = pages_of({"https://shop.test/", "https://shop.test/b"});
  Json d = Json::object();
  join_ai(r.db, pages, d);
  EXPECT_EQ(pages[0]["ai_blocked"].size(), 5u);
  // Both pages are closed to each agent, so every count is 2.
  for (const auto& [k, v] : d["ai_robots"]["blocked"].items()) EXPECT_EQ(v, 2) << k;
  RunFolder plain;
  plain.setting("robots_txt", "");
  Json p2 = pages_of({"https://shop.test/"});
  Json d2 = Json::object();
  join_ai(plain.db, p2, d2);
  EXPECT_FALSE(d2.contains("ai_robots"));
  EXPECT_FALSE(p2[0].contains("ai_blocked"));
}

}  // namespace
}  // namespace zelto::pack
