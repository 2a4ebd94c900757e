// What the connected sources (Search Console, Google Analytics, Microsoft
// Clarity) stored in a real crawl database, as the window's crawl data and
// the run pack read it: the same figures on the same pages, the same
// summaries, and each source's word on the crawl when it holds nothing.
#include <gtest/gtest.h>

#include "folders/runs/runs.h"
#include "outputs/pack/pack.h"
#include "run_folder.h"

namespace zelto::pack {
namespace {

using testing::RunFolder;

// Page members compared between the crawl data and the pack, and in the last test also the filter
// that cuts a page down to its connected figures. A key missing from this list is compared by
// neither loop. g_q_of is not here, so the last test copies it by name.
const char* const FIGURES[] = {
    "clicks",   "impressions", "g_pos",       "g_queries",   "g_query",   "g_q",        "g_verdict",
    "g_pass",   "g_canonical", "g_lastcrawl", "ga_sessions", "ga_keyev",  "ga_engrate", "ga_ai",
    "ga_views", "cl_sessions", "cl_friction", "cl_scroll",   "cl_engage", "cl_cited",   "cl_aibot",
    "ga_of",    "cl_of",       "bi_cited",    "bi_aiimpr"};

// A crawl of four pages with every connected source's rows.
void fill(RunFolder& r) {
  r.setting("start", "https://shop.test/");
  r.setting("started_at", "1700000000");
  // The addresses are chosen for how they meet the stored keys: the start page is matched exactly,
  // /a is also stored with a trailing slash, and /b?x=1 is stored only without its query. /c has
  // no row from any source and shows that nothing is added to such a page.
  for (const char* u : {"https://shop.test/", "https://shop.test/a", "https://shop.test/b?x=1",
                        "https://shop.test/c"}) {
    r.page(u, 200, "text/html", "Page");
  }
  // Stored as text, yet expected back as the number 90 in the days of the gsc summary.
  r.setting("gsc_days", "90");
  // The period expected in the gsc summary, 2026-01-01 and 2026-03-31, is the pair of dates in
  // this line, so changing its wording or dates changes what the test must expect.
  r.setting("source_gsc",
            "sc-domain:shop.test, 2026-01-01 to 2026-03-31: 2 pages with impressions");
  // Position 4.26 has two decimals on purpose: the page shows 4.3, rounded to one.
  r.source_row("gsc", "page", "https://shop.test/",
               R"({"clicks": 12, "impressions": 300, "position": 4.26})");
  // Two tolerances in one row: the key ends in a slash that the crawled /a lacks, and the clicks
  // are the text "3", which the page must show as the number 3.
  r.source_row("gsc", "page", "https://shop.test/a/", R"({"clicks": "3", "impressions": 40})");
  // A query_page key is the query, a bar and the address. The two rows of the start page add up to
  // its page row (8 + 4 = 12 clicks, 100 + 200 = 300 impressions), and the query with more clicks
  // comes first in g_q.
  r.source_row("gsc", "query_page", "blue shoes|https://shop.test/",
               R"({"clicks": 8, "impressions": 100, "position": 2.1})");
  r.source_row("gsc", "query_page", "red shoes|https://shop.test/",
               R"({"clicks": 4, "impressions": 200, "position": 6.3})");
  // Only the date part of lastCrawlTime reaches the page, as 2026-03-01.
  r.source_row("gsc", "inspection", "https://shop.test/a",
               R"({"indexStatusResult": {"coverageState": "Submitted and indexed",
                   "verdict": "PASS", "lastCrawlTime": "2026-03-01T10:00:00Z"}})");
  r.setting("source_ga4", "property 1, 2026-01-01 to 2026-03-31: 1 organic landing pages");
  // Five engaged sessions out of 20 give the rate 0.25 that the test expects in ga_engrate.
  r.source_row("ga4", "landing_organic", "https://shop.test/",
               R"({"sessions": 20, "keyEvents": 2, "engagedSessions": 5})");
  // The crawl has no bare /b, only /b?x=1, so these 70 views reach a page only if the lookup falls
  // back to the address without its query.
  r.source_row("ga4", "views", "https://shop.test/b", R"({"screenPageViews": 70})");
  r.setting("source_clarity", "shop.test: 2 pages with visits, 28 days");
  // Unlike the Search Console position, these figures keep their decimals: friction 11.24 comes
  // out as 11.24.
  r.source_row("clarity", "page", "https://shop.test/",
               R"({"sessions": 50, "friction": 11.24, "scroll": 40.5, "engagement": 12.25})");
  // No crawled page has this address. Its row is stored so the clarity summary can show that it
  // counts pages met, here 1, and not rows held, here 2.
  r.source_row("clarity", "page", "https://shop.test/gone", R"({"sessions": 9})");
  // /a is cited but has no visits row, so its page carries cl_cited 3 and no cl_sessions: each
  // kind of row fills its own member.
  r.source_row("clarity", "cited", "https://shop.test/a", R"({"citations": 3})");
  // The page's cl_aibot takes the requests, 2, and not the share or the status stored beside them.
  r.source_row("clarity", "ai_bot", "https://shop.test/",
               R"({"requests": 2, "share": 50, "status": 200})");
}

// Finds a page by its exact address, with no tolerance for slashes, queries or fragments, and
// hands back a copy. An address that is not listed gives a null value, so a caller that needs a
// page checks is_object before reading members from it.
Json page_by_url(const Json& pages, const std::string& url) {
  for (const Json& p : pages) {
    if (p["url"] == url) return p;
  }
  return nullptr;
}

// Reads one filled run through both readers and compares them page by page, then checks chosen
// figures of the crawl data against fixed values. The first half alone would pass if both readers
// were wrong in the same way; the fixed values catch that.
TEST(ConnectedData, TheCrawlDataAndThePackCarryTheSameFigures) {
  RunFolder r("shop-connected");
  fill(r);
  // crawl_data takes the folder of runs and the run's name apart and returns text, which loads
  // turns into Json; record takes the run's own path and returns Json directly.
  const Json data = loads(runs::crawl_data(r.run.parent_path(), r.run.filename().string()));
  const Json packed = record(r.run);
  // Stops here on a wrong count, since the loop below would compare nothing and pass on an empty
  // list.
  ASSERT_EQ(data["pages"].size(), 4u);
  for (const Json& page : data["pages"]) {
    const std::string url = page["url"].get<std::string>();
    const Json other = page_by_url(packed["pages"], url);
    ASSERT_TRUE(other.is_object()) << url;
    for (const char* key : FIGURES) {
      // A member absent on both sides compares null with null and passes; one that only a single
      // side has fails, unless its value is null.
      EXPECT_EQ(page.value(key, Json()), other.value(key, Json())) << url << " " << key;
    }
  }
  // The pack is read with a null default, so it may leave out a member that the crawl data holds
  // as null.
  for (const char* member : {"gsc", "ga4", "clarity", "gsc_inspected", "connected_sums"}) {
    EXPECT_EQ(data[member], packed.value(member, Json())) << member;
  }

  // One expected figure of one page. The table mixes numbers, text and lists, which is why value
  // is a Json and not a C++ type.
  struct Case {
    const char* url;
    const char* key;
    Json value;  // null: the page has no such member
  } cases[] = {
      {"https://shop.test/", "clicks", 12},
      {"https://shop.test/", "g_pos", 4.3},
      {"https://shop.test/", "g_queries", 2},
      {"https://shop.test/", "g_q", Json::parse(R"([["blue shoes", 8, 100, 2.1],
                                                    ["red shoes", 4, 200, 6.3]])")},
      {"https://shop.test/", "ga_engrate", 0.25},
      {"https://shop.test/", "cl_sessions", 50},
      {"https://shop.test/", "cl_friction", 11.24},
      {"https://shop.test/", "cl_scroll", 40.5},
      {"https://shop.test/", "cl_engage", 12.25},
      {"https://shop.test/", "cl_aibot", 2},
      {"https://shop.test/a", "clicks", 3},  // stored with a trailing slash
      {"https://shop.test/a", "g_pass", "PASS"},
      {"https://shop.test/a", "g_lastcrawl", "2026-03-01"},
      {"https://shop.test/a", "cl_cited", 3},
      {"https://shop.test/a", "cl_sessions", nullptr},
      {"https://shop.test/b?x=1", "ga_views", 70},  // the address cut at "?"
      {"https://shop.test/b?x=1", "clicks", nullptr},
      {"https://shop.test/c", "g_verdict", nullptr},
  };
  for (const Case& c : cases) {
    const Json page = page_by_url(data["pages"], c.url);
    // Compared as text because equal numbers of different kinds would pass as values: 12 equals
    // 12.0 as Json, but their texts differ.
    EXPECT_EQ(dumps(page.value(c.key, Json())), dumps(c.value)) << c.url << " " << c.key;
  }
  // Both stored page rows met a crawled page, / exactly and /a/ through its slash, hence matched
  // 2.
  EXPECT_EQ(data["gsc"], Json::parse(R"({"pages": 2, "matched": 2, "days": 90,
                                         "period": ["2026-01-01", "2026-03-31"]})"));
  EXPECT_EQ(data["gsc_inspected"], 1);
  // Only the start page has a landing row. /b?x=1 shows views but does not raise this count.
  EXPECT_EQ(data["ga4"]["pages"], 1);
  // The page Clarity saw that the crawl never fetched counts for no page.
  EXPECT_EQ(data["clarity"], Json::parse(R"({"pages": 1, "cited": 1, "bots": 1, "days": 28,
                                             "said": "shop.test: 2 pages with visits, 28 days"})"));
  // The source has rows, so its state is "read"; the states of a source without rows are tested
  // further down.
  EXPECT_EQ(data["connected"]["gsc"]["state"], "read");
}

// A listing page crawled with its parameter copies, visited, cited, read in
// Analytics and in Bing AI Performance, beside an orphan and a URL robots.txt
// keeps out that Search Console saw clicks on, each flagged.
void fill_copies(RunFolder& r) {
  r.setting("start", "https://shop.test/");
  r.setting("started_at", "1700000000");
  r.setting("gsc_days", "28");
  r.setting("source_gsc", "sc-domain:shop.test, 2026-01-01 to 2026-01-28: 3 pages");
  r.setting("source_ga4", "property 1, 2026-01-01 to 2026-01-28: 1 organic landing page");
  r.setting("source_clarity", "shop.test: 1 page with visits, 28 days");
  // One bare listing page and three copies of it: one parameter, two parameters, and a parameter
  // with a fragment. The start page has no source rows and stays free of borrowed figures.
  for (const char* u :
       {"https://shop.test/", "https://shop.test/list.html",
        "https://shop.test/list.html?color=red", "https://shop.test/list.html?color=blue&size=m",
        "https://shop.test/list.html?size=s#top"}) {
    r.page(u, 200, "text/html", "Page");
  }
  // Of the listing addresses only the bare one has a Search Console row, so clicks on a copy could
  // come only from borrowing.
  r.source_row("gsc", "page", "https://shop.test/list.html",
               R"({"clicks": 10, "impressions": 100, "position": 3.0})");
  // This address and the next were not crawled. Their clicks must stay out of the sums (10 and not
  // 10 + 15 + 7) and appear in outside_figures instead.
  r.source_row("gsc", "page", "https://shop.test/old-offer",
               R"({"clicks": 15, "impressions": 50, "position": 7.0})");
  r.source_row("gsc", "page", "https://shop.test/private/sale",
               R"({"clicks": 7, "impressions": 30, "position": 9.0})");
  r.source_row("ga4", "landing_organic", "https://shop.test/list.html",
               R"({"sessions": 45, "keyEvents": 2, "engagedSessions": 9})");
  // Kept as its own figure: ai_sessions is 5 in the sums and the organic sessions stay 45, not 50.
  r.source_row("ga4", "landing_ai", "https://shop.test/list.html", R"({"sessions": 5})");
  r.source_row("clarity", "page", "https://shop.test/list.html",
               R"({"sessions": 160, "friction": 12.5, "scroll": 50})");
  r.source_row("clarity", "cited", "https://shop.test/list.html", R"({"citations": 3})");
  r.source_row("clarity", "ai_bot", "https://shop.test/list.html", R"({"requests": 4})");
  // The key carries a fragment the crawled page lacks, and both figures are text, one with a
  // thousands comma: "1,200" must be read as 1200.
  r.source_row("bing", "ai_page", "https://shop.test/list.html#main",
               R"({"citations": "6", "ai impressions": "1,200"})");
  // The findings name the addresses to look up for outside_figures. The first two are not pages;
  // the third is a crawled copy, there to show that it gets no entry.
  r.finding("GSC-ORPHAN", "https://shop.test/old-offer", "warn");
  r.finding("GSC-DISALLOWED", "https://shop.test/private/sale", "warn");
  r.finding("CONTENT-THIN", "https://shop.test/list.html?color=red", "warn");
}

// Copies show their bare page's Analytics and Clarity figures, so a sum taken over pages would
// count one row several times. With the bare page and three copies, 45 sessions would become 180
// and 160 visits 640; the sums must stay at 45 and 160.
TEST(ConnectedData, EachStoredRowIsSummedOnceHoweverManyCopiesOfItsPageTakeIt) {
  RunFolder r("shop-copies");
  fill_copies(r);
  const Json data = loads(runs::crawl_data(r.run.parent_path(), r.run.filename().string()));
  const Json packed = record(r.run);
  // The listing's rows each count once. Views are 0 here although no views row is stored, since
  // the ga4 line names no failed report.
  EXPECT_EQ(data["connected_sums"], Json::parse(R"({
      "gsc": {"pages": 1, "clicks": 10, "impressions": 100},
      "ga4": {"pages": 1, "sessions": 45, "key_events": 2, "ai_sessions": 5, "views": 0},
      "clarity": {"pages": 1, "visits": 160, "cited": 1, "citations": 3, "bots": 1,
                  "requests": 4},
      "bing_ai": {"pages": 1, "citations": 6, "impressions": 1200}})"));
  EXPECT_EQ(packed["connected_sums"], data["connected_sums"]);
  // The copies are crawled pages too, yet they match no Search Console row, because clicks are not
  // borrowed.
  EXPECT_EQ(data["gsc"]["matched"], 1) << "the bare page only";
  // The page counts of the summaries follow the stored rows: the copies that show these visits do
  // not add to them.
  EXPECT_EQ(data["clarity"]["pages"], 1);
  EXPECT_EQ(data["clarity"]["cited"], 1);
  EXPECT_EQ(data["ga4"]["pages"], 1);
  // Here impressions is a flag that the figure is present; the amount, 1200, is in connected_sums.
  EXPECT_EQ(data["bing_ai"], Json::parse(R"({"pages": 1, "impressions": true})"));
  EXPECT_EQ(packed["bing_ai"], data["bing_ai"]);

  // Each row is checked twice below, in the crawl data and in the pack, so a borrowing rule that
  // held in only one of them would fail.
  struct Case {
    const char* url;
    const char* key;
    Json value;  // null: the page has no such member
  } cases[] = {
      // Google keeps each address apart: a copy has no clicks of its bare page.
      {"https://shop.test/list.html", "clicks", 10},
      {"https://shop.test/list.html", "impressions", 100},
      {"https://shop.test/list.html?color=red", "clicks", nullptr},
      {"https://shop.test/list.html?color=red", "impressions", nullptr},
      // Nor its position: a position beside no clicks and no impressions.
      {"https://shop.test/list.html", "g_pos", 3.0},
      {"https://shop.test/list.html?color=red", "g_pos", nullptr},
      {"https://shop.test/list.html?size=s#top", "g_pos", nullptr},
      {"https://shop.test/list.html?size=s#top", "clicks", nullptr},
      // A copy shows its bare address's visits and sessions, and says whose.
      {"https://shop.test/list.html", "cl_sessions", 160},
      {"https://shop.test/list.html", "cl_of", nullptr},
      {"https://shop.test/list.html", "ga_of", nullptr},
      {"https://shop.test/list.html?color=blue&size=m", "cl_sessions", 160},
      {"https://shop.test/list.html?color=blue&size=m", "cl_of", "https://shop.test/list.html"},
      {"https://shop.test/list.html?color=blue&size=m", "ga_sessions", 45},
      {"https://shop.test/list.html?color=blue&size=m", "ga_of", "https://shop.test/list.html"},
      {"https://shop.test/list.html?size=s#top", "cl_cited", 3},
      // Bing's row is the page's, before its "#"; a copy is another page.
      {"https://shop.test/list.html", "bi_cited", 6},
      {"https://shop.test/list.html", "bi_aiimpr", 1200},
      {"https://shop.test/list.html?color=red", "bi_cited", nullptr},
      {"https://shop.test/", "cl_of", nullptr},
  };
  for (const Case& c : cases) {
    const Json page = page_by_url(data["pages"], c.url);
    // Without this stop, a mistyped address in the table would reach value() on a null in place of
    // a page.
    ASSERT_TRUE(page.is_object()) << c.url;
    EXPECT_EQ(dumps(page.value(c.key, Json())), dumps(c.value)) << c.url << " " << c.key;
    // Looked up apart from the crawl data's page, so the pack is held to the fixed value and not
    // merely to agreement with the other reader.
    const Json other = page_by_url(packed["pages"], c.url);
    EXPECT_EQ(dumps(other.value(c.key, Json())), dumps(c.value))
        << "pack: " << c.url << " " << c.key;
  }

  // The flagged addresses that are no pages carry their own clicks; a
  // flagged copy is a page and is not repeated.
  EXPECT_EQ(data["outside_figures"], Json::parse(R"({
      "https://shop.test/old-offer": {"clicks": 15, "impressions": 50, "g_pos": 7.0},
      "https://shop.test/private/sale": {"clicks": 7, "impressions": 30, "g_pos": 9.0}})"));
}

// Analytics' AI-referred sessions are a figure of the crawl only where it
// read them: a report that failed, or an export without it, sums to no
// number, never to 0; a report read that named no page is 0.
TEST(ConnectedData, AiReferredSessionsTheCrawlDidNotReadAreNoZero) {
  // The two inputs that decide the figure: failed is a comma-separated list of reports, and
  // ai_rows tells whether an AI row is stored. Without a row, a list naming landing-ai gives null
  // and a list without it gives 0; with a row, its 5 sessions count even though landing-ai is
  // listed as failed.
  struct Case {
    const char* name;
    const char* failed;  // source_ga4_failed
    bool ai_rows;
    Json sessions;
  } cases[] = {
      {"imported without an AI table", "landing-ai,daily-organic,views,scroll", false, nullptr},
      {"a live read whose AI report failed", "landing-ai", false, nullptr},
      {"an AI report read that named no page", "scroll", false, 0},
      {"earlier AI rows kept beside a failed read", "landing-ai", true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a run folder of its own, so the AI row of one case cannot reach the next.
    RunFolder r("shop-ai");
    r.setting("start", "https://shop.test/");
    r.setting("started_at", "1700000000");
    r.page("https://shop.test/", 200, "text/html");
    // The same line in all cases, even the one named a live read, so the outcome depends only on
    // the failed list and the AI row.
    r.setting("source_ga4", "imported from ga.csv: 1 organic landing page");
    r.setting("source_ga4_failed", c.failed);
    r.source_row("ga4", "landing_organic", "https://shop.test/",
                 R"({"sessions": 20, "keyEvents": 1, "engagedSessions": 5})");
    // The four cases differ in this row and in the failed list only; the organic row above is
    // stored for each of them.
    if (c.ai_rows) r.source_row("ga4", "landing_ai", "https://shop.test/", R"({"sessions": 5})");
    const Json data = loads(runs::crawl_data(r.run.parent_path(), r.run.filename().string()));
    // Null and 0 are different Json values, so this comparison does tell an unread report from one
    // that found nothing.
    EXPECT_EQ(data["connected_sums"]["ga4"]["ai_sessions"], c.sessions);
    // A failed AI report must not take the organic sessions with it: they are 20 in each case.
    EXPECT_EQ(data["connected_sums"]["ga4"]["sessions"], 20);
    EXPECT_EQ(record(r.run)["connected_sums"], data["connected_sums"]);
  }
}

// Each source's word on a crawl that holds none of its rows: which of not
// connected, failed or empty, in the source's own line.
TEST(ConnectedData, ASourceWithoutRowsSaysWhichItIs) {
  // word is the whole expected entry of the source in connected: an object with state and said, or
  // null where neither a line nor a row is stored. The nested braces of pairs build that object,
  // since each pair starts with a string.
  struct Case {
    const char* source;
    const char* line;  // nullptr: no line stored
    bool rows;
    Json word;
  } cases[] = {
      {"clarity", nullptr, false, nullptr},
      {"clarity",
       "not connected: no Microsoft Clarity project is connected for shop.test (Settings, "
       "Connections)",
       false,
       {{"state", "not connected"},
        {"said",
         "not connected: no Microsoft Clarity project is connected for shop.test (Settings, "
         "Connections)"}}},
      {"gsc",
       "the read failed: Google Search Console answered 403 for sc-domain:shop.test",
       false,
       {{"state", "failed"},
        {"said", "the read failed: Google Search Console answered 403 for sc-domain:shop.test"}}},
      {"ga4",
       "property 1, 2026-01-01 to 2026-03-31: 0 organic landing pages",
       false,
       {{"state", "empty"},
        {"said", "property 1, 2026-01-01 to 2026-03-31: 0 organic landing pages"}}},
      {"ga4", nullptr, true, {{"state", "read"}, {"said", nullptr}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + (c.line ? c.line : "(no line)"));
    RunFolder r("shop-word");
    r.setting("start", "https://shop.test/");
    r.setting("started_at", "1700000000");
    r.page("https://shop.test/", 200, "text/html");
    // The setting's name is built from the source's name, as in source_clarity. A null line stores
    // no setting at all.
    if (c.line) r.setting(std::string("source_") + c.source, c.line);
    // The row's address is on a host that was not crawled, so it joins no page. The state must
    // still be "read": a stored row is enough, matched or not, and said is null because no line
    // goes with it.
    if (c.rows) r.source_row(c.source, "views", "https://elsewhere.test/", R"({"views": 1})");
    const Json data = loads(runs::crawl_data(r.run.parent_path(), r.run.filename().string()));
    EXPECT_EQ(data["connected"][c.source], c.word);
    // None of the cases stores a Search Console or Clarity row, so these members are null
    // throughout. ga4 is left out of the list because the last case does store a row for it.
    for (const char* member : {"gsc", "clarity", "gsc_inspected"}) {
      EXPECT_TRUE(data[member].is_null()) << member;
    }
  }
}

// Keys stored twice or in two forms of one address: a later row of a key
// replaces the earlier, of two keys of one loose form ("/e" and "/e/") the
// later in the stored order is the one a copy of the page borrows, and Bing
// rows of one page before "#" give the later one's figures. The figures of
// every page and the summaries are as the reader has always given them.
TEST(ConnectedData, KeysStoredTwiceOrInTwoFormsGiveTheFiguresTheyGave) {
  // The order of the inserts below is part of the test: where two keys collide the later one
  // decides, so moving a row changes the expected figures.
  RunFolder r("shop-twice");
  r.setting("start", "https://shop.test/");
  r.setting("started_at", "1700000000");
  r.setting("gsc_days", "28");
  r.setting("source_gsc", "sc-domain:shop.test, 2026-01-01 to 2026-01-28: 3 pages");
  // /d and /e each come with a copy that has a query, so the figures of an exact match can be told
  // from borrowed ones. /f is there for the Bing rows.
  for (const char* u : {"https://shop.test/d", "https://shop.test/d?y=2", "https://shop.test/e",
                        "https://shop.test/e?x=1", "https://shop.test/f"}) {
    r.page(u, 200, "text/html", "Page");
  }
  // The second row of /d replaces the first, so clicks are 5 and not 1 or 6. /e has a row under
  // its exact address and takes that one with its zeros, not the 2 clicks stored under /e/.
  const std::pair<const char*, const char*> gsc_pages[] = {
      {"https://shop.test/d", R"({"clicks": 1, "impressions": 10, "position": 2})"},
      {"https://shop.test/d", R"({"clicks": 5, "impressions": 20, "position": 3})"},
      {"https://shop.test/e/", R"({"clicks": 2, "impressions": 8})"},
      {"https://shop.test/e", R"({"clicks": 0, "impressions": 0})"}};
  for (const auto& [key, data] : gsc_pages) r.source_row("gsc", "page", key, data);
  // The second row for "a" replaces the first, which gives 3 clicks. "c" is stored under /d/: the
  // page /d keeps its exact key's queries, a and b, while the copy /d?y=2 borrows the later form's
  // list and shows only c. "lone" has no bar, so no address, and is left out.
  const std::pair<const char*, const char*> searches[] = {
      {"b|https://shop.test/d", R"({"clicks": 2, "impressions": 9, "position": 1.25})"},
      {"a|https://shop.test/d", R"({"clicks": 2, "impressions": 9, "position": 4.35})"},
      {"a|https://shop.test/d", R"({"clicks": 3, "impressions": 9, "position": 4.35})"},
      {"c|https://shop.test/d/", R"({"clicks": 1, "impressions": 4, "position": 7})"},
      {"lone", R"({"clicks": 1})"}};
  for (const auto& [key, data] : searches) r.source_row("gsc", "query_page", key, data);
  r.setting("source_ga4", "property 1, 2026-01-01 to 2026-01-28: 2 organic landing pages");
  // The page /e takes this exact row: 3 sessions and a rate of 1 / 3, kept to four places as
  // 0.3333.
  r.source_row("ga4", "landing_organic", "https://shop.test/e",
               R"({"sessions": 3, "keyEvents": 1, "engagedSessions": 1})");
  // The later of the two forms, so the copy /e?x=1 borrows this row: 7 sessions and a rate of 7 /
  // 7. Its ga_of names the bare page /e, not the key with the slash.
  r.source_row("ga4", "landing_organic", "https://shop.test/e/",
               R"({"sessions": 7, "keyEvents": 0, "engagedSessions": 7})");
  // Two trailing slashes still lead to /e and its copy, and the zero must appear as ga_views 0 on
  // both and not be dropped as if nothing were stored.
  r.source_row("ga4", "views", "https://shop.test/e//", R"({"views": 0})");
  // Both keys are /f before the "#". The later row gives the page 9 citations and 40 impressions;
  // the 2 of the first row is replaced, not added.
  r.source_row("bing", "ai_page", "https://shop.test/f#one", R"({"citations": "2"})");
  r.source_row("bing", "ai_page", "https://shop.test/f#two",
               R"({"citations": "9", "ai impressions": "40"})");
  const Json data = loads(runs::crawl_data(r.run.parent_path(), r.run.filename().string()));
  const Json packed = record(r.run);
  // Rebuilds each page from its connected members only, and only those it has, so the comparison
  // below also fails on a figure too many and not just on a missing or wrong one.
  Json figures = Json::object();
  for (const Json& page : data["pages"]) {
    Json& of = figures[page["url"].get<std::string>()] = Json::object();
    for (const char* key : FIGURES) {
      if (page.contains(key)) of[key] = page[key];
    }
    // Names the page whose query list a copy has borrowed. FIGURES lacks it, so it would go
    // unchecked without this line.
    if (page.contains("g_q_of")) of["g_q_of"] = page["g_q_of"];
  }
  // As text, the order of pages and members counts too, and so does 3.0 against 3. Member order
  // follows FIGURES, with g_q_of last.
  EXPECT_EQ(dumps(figures), dumps(Json::parse(R"({
      "https://shop.test/d": {"clicks": 5, "impressions": 20, "g_pos": 3.0, "g_queries": 2,
          "g_query": "a", "g_q": [["a", 3, 9, 4.3], ["b", 2, 9, 1.2]]},
      "https://shop.test/d?y=2": {"g_queries": 1, "g_query": "c", "g_q": [["c", 1, 4, 7.0]],
          "g_q_of": "https://shop.test/d"},
      "https://shop.test/e": {"clicks": 0, "impressions": 0, "ga_sessions": 3, "ga_keyev": 1,
          "ga_engrate": 0.3333, "ga_views": 0},
      "https://shop.test/e?x=1": {"ga_sessions": 7, "ga_keyev": 0, "ga_engrate": 1.0,
          "ga_views": 0, "ga_of": "https://shop.test/e"},
      "https://shop.test/f": {"bi_cited": 9, "bi_aiimpr": 40}})")));
  // Clicks are 5 + 0 from /d and /e: the 2 under /e/ are shown by no page and are not summed. Both
  // landing rows are shown, one by /e and one by its copy, so sessions are 3 + 7 = 10 over 2
  // pages.
  EXPECT_EQ(dumps(data["connected_sums"]), dumps(Json::parse(R"({
      "gsc": {"pages": 2, "clicks": 5, "impressions": 20},
      "ga4": {"pages": 2, "sessions": 10, "key_events": 1, "ai_sessions": 0, "views": 0},
      "bing_ai": {"pages": 1, "citations": 9, "impressions": 40}})")));
  // The three pages agree with the three distinct keys stored, /d, /e/ and /e. Matched is 2: /d,
  // and /e even though its figures are zeros.
  EXPECT_EQ(data["gsc"], Json::parse(R"({"pages": 3, "matched": 2, "days": 28,
                                         "period": ["2026-01-01", "2026-01-28"]})"));
  // The two pages with a query list are /d and its copy; 10 is the limit of queries kept for a
  // page, not a number found here.
  EXPECT_EQ(packed["gsc_queries"], Json::parse(R"({"pages": 2, "kept": 10})"));
  for (const char* member : {"gsc", "ga4", "bing_ai", "connected_sums"}) {
    EXPECT_EQ(data[member], packed.value(member, Json())) << member;
  }
  // Holds the pack to the figures already checked above, g_q_of among them, since the loop walks
  // the members collected and not FIGURES.
  for (const Json& page : packed["pages"]) {
    const std::string url = page["url"].get<std::string>();
    for (const auto& [key, value] : figures[url].items()) {
      EXPECT_EQ(page.value(key, Json()), value) << "pack: " << url << " " << key;
    }
  }
}

}  // namespace
}  // namespace zelto::pack
