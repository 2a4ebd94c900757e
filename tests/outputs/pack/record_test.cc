// The run pack record over hand-made crawl databases: its keys in step
// order, the page entries, the ledger's sitemap cover, Search Console page
// figures, imported crawls, checks, rendering, tickets, templates, the
// refusal block, the stop record and the side files.
#include <gtest/gtest.h>

#include <map>

#include "../../kit/zone_scope.h"
#include "outputs/pack/pack.h"
#include "run_folder.h"

namespace zelto::pack {
namespace {

using testing::gunzipped;
using testing::RunFolder;
using testkit::ZoneScope;

// Names come in the order items() yields them, so comparing the result with a vector checks the
// order of the keys as well as their presence.
std::vector<std::string> keys(const Json& m) {
  std::vector<std::string> out;
  for (const auto& [k, v] : m.items()) out.push_back(k);
  return out;
}

// Finds an entry by its exact address. The reference points into d, so the caller must keep the
// record in a variable for as long as it uses the entry.
const Json& page(const Json& d, const std::string& url) {
  for (const auto& p : d["pages"]) {
    if (p["url"] == url) return p;
  }
  // Static, so the reference handed back on a miss stays valid after the return.
  static const Json none;
  // A non-fatal failure, because GoogleTest's fatal macros only work in functions that return
  // void. The test is marked failed and goes on with the null entry.
  ADD_FAILURE() << "no page " << url;
  return none;
}

TEST(PackRecord, KeysComeInStepOrderAndTheBytesMatchTheRecord) {
  // The folder's name comes back as crawl_id below.
  RunFolder r("shop-2025-03-03");
  r.setting("start", "https://shop.test/");
  r.setting("started_at", "1741014300.25");
  r.setting("robots_txt", "User-agent: GPTBot\nDisallow: /\n");
  r.page("https://shop.test/", 200, "text/html; charset=utf-8", "Caf\xc3\xa9");
  r.check("AB-001", 1, 1, 0);
  r.finding("AB-001", "https://shop.test/", "review");
  // The two lists in this ledger must not reach the record, only the plain counts. With
  // sitemap_urls at 0 no sitemap_cover is added either, so the ledger compared below has just two
  // keys.
  r.file("ledger.json",
         R"({"pages": 1, "sitemap_only": ["x"], "crawl_only": ["y"], "sitemap_urls": 0})");
  // fetched_on is written in local time, so the zone has to be set before pack runs. 1741014300 is
  // 15:05 UTC on March 3, 2025; Chicago is still on standard time that day, six hours behind,
  // which gives 9:05 AM CST. The quarter second is dropped.
  ZoneScope chicago("America/Chicago");
  Packed p = pack(r.run.string() + "/");
  const Json& d = p.record;
  // The whole list is compared, so a key that joins only some records, such as gsc, blocked or
  // stopped, would fail here if it turned up in this plain run.
  EXPECT_EQ(keys(d), (std::vector<std::string>{
                         "format", "crawl_id", "site", "mode", "fetched_on", "packed_on", "ledger",
                         "pages", "ai_robots", "checks", "findings", "blocked_by_rendering",
                         "rendering", "counts", "counted", "summary", "ai_review"}));
  // What each counted check is counted as, for the report's categories.
  EXPECT_EQ(d["counted"], Json::parse(R"({"AB-001": "review"})"));
  EXPECT_EQ(d["format"], "zelto-mirror-1");
  EXPECT_EQ(d["crawl_id"], "shop-2025-03-03") << "a trailing separator changes nothing";
  EXPECT_EQ(d["mode"], "full");
  EXPECT_EQ(d["fetched_on"], "Monday, March 3, 2025, 9:05 AM CST");
  EXPECT_EQ(d["ledger"], Json::parse(R"({"pages": 1, "sitemap_urls": 0})"));
  EXPECT_TRUE(d["ai_review"].is_null());
  // The three forms in the result must agree: the text is the serialised record, and the
  // compressed bytes unpack to exactly that text.
  EXPECT_EQ(p.json, serialise(d));
  EXPECT_EQ(gunzipped(p.gz), p.json);
  EXPECT_NE(p.json.find(R"("title":"Caf\u00e9")"), std::string::npos);
  // Read as unsigned char because plain char may be signed: a byte such as c3 would then be
  // negative and pass the comparison. ASSERT stops at the first bad byte instead of reporting each
  // one.
  for (unsigned char c : p.json) ASSERT_LT(c, 128);
}

TEST(PackRecord, PageEntriesKeepNullsCountPlainInlinksAndMarkSitemapPages) {
  RunFolder r;
  r.setting("start", "https://shop.test/");
  r.page("https://shop.test/a", 200, "text/html");
  r.page("https://shop.test/b", 301, nullptr);
  r.sql(
      "INSERT OR REPLACE INTO urls(url, kind, depth, state) VALUES('https://shop.test/a', 'html', "
      "2, 'fetched')");
  r.link("https://shop.test/", "https://shop.test/a");
  r.link("https://shop.test/", "https://shop.test/a");
  r.link("https://shop.test/x", "https://shop.test/a", "nofollow");
  r.link("https://shop.test/y", "https://shop.test/a", nullptr);
  // One listed address is enough to put in_sitemap on both entries: /a carries the key too,
  // although nothing lists it.
  r.listed("https://shop.test/b/");
  Json d = pack(r.run).record;
  const Json& a = page(d, "https://shop.test/a");
  EXPECT_EQ(keys(a),
            (std::vector<std::string>{"url", "status", "content_type", "size", "ms", "redirect_to",
                                      "title", "description", "canonical", "robots", "h1",
                                      "inlinks", "depth", "noindex", "in_sitemap"}));
  EXPECT_EQ(a["inlinks"], 2) << "two plain links count twice; nofollow and null rel do not";
  EXPECT_EQ(a["depth"], 2);
  EXPECT_TRUE(a["size"].is_null()) << "a null column stays as a null value";
  const Json& b = page(d, "https://shop.test/b");
  EXPECT_TRUE(b["depth"].is_null()) << "no urls row";
  EXPECT_TRUE(b["content_type"].is_null());
  EXPECT_EQ(b["in_sitemap"], "No") << "a trailing slash is another address";
  EXPECT_EQ(d["pages"][0]["url"], "https://shop.test/a") << "pages in address order";
}

TEST(PackRecord, ABriefRecordLeavesOnlyEvidenceAndPageDetailsInTheStore) {
  RunFolder r;
  r.setting("start", "https://shop.test/");
  r.page("https://shop.test/a", 200, "text/html", "A page");
  r.page("https://shop.test/b", 404, "text/html");
  // Fills columns the brief record leaves out, so the comparison has real values to lose and not
  // only nulls. The pattern matches the address ending in /a and leaves /b as it was.
  r.sql("UPDATE responses SET size=900, h1='Heading', description='About a' WHERE url LIKE '%/a'");
  r.sql(
      "INSERT OR REPLACE INTO urls(url, kind, depth, state) VALUES('https://shop.test/a', 'html', "
      "2, 'fetched')");
  r.link("https://shop.test/", "https://shop.test/a");
  r.listed("https://shop.test/a");
  r.check("AA-001", 2, 2, 0);
  r.finding("AA-001", "https://shop.test/a", "fail");
  r.finding("AA-001", "https://shop.test/b", "review");
  Json full = record(r.run);
  Json brief = record(r.run, {.evidence = false, .page_details = false});
  const Json& a = page(brief, "https://shop.test/a");
  EXPECT_EQ(keys(a),
            (std::vector<std::string>{"url", "status", "content_type", "title", "in_sitemap"}));
  EXPECT_EQ(a["title"], "A page");
  for (const auto& f : brief["findings"]) EXPECT_TRUE(f["evidence"].is_null()) << f.dump();
  // Everything else is the full record's: its pages cut to the same keys
  // and its findings without evidence.
  for (auto& p : full["pages"]) {
    // These must be exactly the keys that page_details = false leaves out. One too many or too few
    // here makes the final comparison fail, so a new page detail has to be added to this list.
    for (const char* k : {"size", "ms", "redirect_to", "description", "canonical", "robots", "h1",
                          "inlinks", "depth", "noindex"})
      p.erase(k);
  }
  // Set to null, not erased: a brief finding keeps its evidence key with a null value, whereas a
  // brief page entry loses its detail keys altogether.
  for (auto& f : full["findings"]) f["evidence"] = nullptr;
  // The two records are read one after the other, so their moments of packing may differ.
  full.erase("packed_on");
  brief.erase("packed_on");
  EXPECT_EQ(brief, full);
}

// The settings of one crawl and whether its ledger should gain sitemap_cover. Pages and sitemap
// rows are the same in each case, so only these fields can decide the outcome.
struct CoverCase {
  const char* mode;     // nullptr: no setting
  const char* stopped;  // nullptr: no setting
  const char* ledger;   // nullptr: no ledger.json
  bool cover;
  const char* why;
};

TEST(PackRecord, SitemapCoverOnlyForFullFinishedCrawls) {
  // The two cases with a stopped setting differ only in its wording, so it is the stored text that
  // tells a stop by the user from a limit.
  const CoverCase cases[] = {
      {nullptr, nullptr, R"({"sitemap_urls": 3})", true, "no mode means full"},
      {"full", "page limit reached", R"({"sitemap_urls": 3})", true, "a limit is not the user"},
      {"full", "by the user at 10:00", R"({"sitemap_urls": 3})", false, "stopped by the user"},
      {"list", nullptr, R"({"sitemap_urls": 3})", false, "another mode"},
      {"full", nullptr, R"({"sitemap_urls": 0})", false, "the ledger lists no sitemap URL"},
      {"full", nullptr, nullptr, false, "an interrupted crawl has no ledger"},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so that no setting or ledger carries over from the case before.
    RunFolder r;
    if (c.mode) r.setting("mode", c.mode);
    if (c.stopped) r.setting("stopped", c.stopped);
    if (c.ledger) r.file("ledger.json", c.ledger);
    r.page("https://shop.test/a", 200, "text/html; charset=utf-8");
    r.page("https://shop.test/b", 301, "text/html");
    // Differs from /a in the letter case of its type, and is not counted as fetched HTML.
    r.page("https://shop.test/c", 200, "TEXT/HTML");
    // Five rows but four addresses: /a is listed twice and must count once, and /d is listed
    // without ever having been fetched.
    for (const char* u : {"https://shop.test/a", "https://shop.test/b", "https://shop.test/c",
                          "https://shop.test/d", "https://shop.test/a"}) {
      r.listed(u);
    }
    Json d = pack(r.run).record;
    // ASSERT, because the lookup below needs the key to be there. A mismatch ends the whole test,
    // not just this case.
    ASSERT_EQ(d["ledger"].contains("sitemap_cover"), c.cover) << c.why;
    if (c.cover) {
      // listed is 4 for the distinct addresses a, b, c and d. fetched is 1 for /a alone: /b is a
      // redirect, /c fails on its type and /d has no page.
      EXPECT_EQ(d["ledger"]["sitemap_cover"], Json::parse(R"({"listed": 4, "fetched": 1})"))
          << c.why;
    }
    if (!c.ledger) {
      // Compared whole, so the mark of interruption must be the only thing in the ledger.
      EXPECT_EQ(d["ledger"], Json::parse(R"({"interrupted": true})"));
    }
  }
}

TEST(PackRecord, SearchConsolePageFiguresMatchWithOrWithoutTheTrailingSlash) {
  RunFolder r;
  r.setting("gsc_days", "28");
  // Two date ranges are stored; the period in the record is the first, and the earlier year's
  // range is left out.
  r.setting("source_gsc",
            "Search Console: 2025-01-01 to 2025-01-28, then 2024-01-01 to 2024-01-28");
  r.page("https://shop.test/a", 200, "text/html");
  r.page("https://shop.test/a/", 200, "text/html");
  r.page("https://shop.test/b/", 200, "text/html");
  r.page("https://shop.test/c", 200, "text/html");
  // The fraction is cut off, not rounded: 9.7 impressions become 9.
  r.source_row("gsc", "page", "https://shop.test/a", R"({"clicks": 5, "impressions": 9.7})");
  // A null figure counts as 0, and a number stored as text is read as a number, so this row gives
  // 0 clicks and 40 impressions.
  r.source_row("gsc", "page", "https://shop.test/b", R"({"clicks": null, "impressions": "40"})");
  r.source_row("gsc", "page", "https://shop.test/c", R"({})");
  Json d = pack(r.run).record;
  EXPECT_EQ(page(d, "https://shop.test/a")["clicks"], 5);
  EXPECT_EQ(page(d, "https://shop.test/a")["impressions"], 9);
  EXPECT_EQ(page(d, "https://shop.test/a/")["clicks"], 5) << "through the slash-free map";
  EXPECT_EQ(page(d, "https://shop.test/b/")["clicks"], 0);
  EXPECT_EQ(page(d, "https://shop.test/b/")["impressions"], 40);
  EXPECT_FALSE(page(d, "https://shop.test/c").contains("clicks")) << "an empty row matches nothing";
  // pages is 3 for the stored rows, though four pages were packed. matched is also 3, but for the
  // entries /a, /a/ and /b/: the first two share one row, and /c has no figures to match.
  EXPECT_EQ(
      d["gsc"],
      Json::parse(
          R"({"pages": 3, "matched": 3, "days": 28, "period": ["2025-01-01", "2025-01-28"]})"));
}

// Three export dates: one with seconds is rewritten in the long form, one without seconds goes out
// just as stored, and a missing one is replaced by a phrase.
TEST(PackRecord, ImportedCrawlsTakeTheExportDateSourceAndGrade) {
  struct Case {
    const char* export_date;
    const char* fetched_on;
  } cases[] = {{"2024-07-04 18:30:00", "Thursday, July 4, 2024, 6:30 PM CDT"},
               {"2024-07-04 18:30", "2024-07-04 18:30"},
               {nullptr, "not in the export"}};
  // The export date is taken as local time: 18:30 becomes 6:30 PM with no shift, and the zone only
  // supplies the CDT of a July day.
  ZoneScope chicago("America/Chicago");
  for (const auto& c : cases) {
    RunFolder r;
    r.setting("mode", "import");
    r.setting("source", "OtherTool");
    if (c.export_date) r.setting("export_date", c.export_date);
    // A grade that is not JSON becomes an empty list and the pack goes on, unlike a broken ledger
    // or side file, which ends it with an Error.
    r.setting("grade", "{not json");
    Json d = pack(r.run).record;
    EXPECT_EQ(d["fetched_on"], c.fetched_on);
    EXPECT_EQ(d["source"], "OtherTool (None)");
    EXPECT_EQ(d["grade"], Json::array());
    EXPECT_FALSE(d.contains("blocked")) << "an import is never refused, even without pages";
  }
}

TEST(PackRecord, ChecksTakeStoredOrComputedStatesAndRenderBlocks) {
  RunFolder r;
  r.setting("start", "https://shop.test/");
  r.page("https://shop.test/", 200, "text/html");
  // The stored state is empty here, so it is worked out from the numbers: 0, 0, 4 gives cant,
  // while 0, 3, 0 of AA-004 gives clean. The last argument names what the check needs and is what
  // ties it to rendering.
  r.check("AA-001", 0, 0, 4, "", "rendered pages");
  r.check("AA-002", 0, 0, 0, "na", "rendered pages");
  r.check("AA-003", 0, 0, 2, "", "the crawl");
  r.check("AA-004", 0, 3, 0, "");
  // The only row in rendered is a failed one, so rendering reports 1 tried, 1 failed and 0 pages.
  r.sql("INSERT INTO rendered(url, state) VALUES('https://shop.test/', 'failed')");
  // The record keeps only the reason: the prefix is cut, the spaces around it are trimmed and the
  // rest is put in lower case, giving "chromium missing".
  r.setting("render", "Skipped:  Chromium Missing");
  Json d = pack(r.run).record;
  std::map<std::string, Json> by_id;
  for (const auto& c : d["checks"]) by_id[c["check_id"]] = c;
  EXPECT_EQ(by_id["AA-001"]["state"], "cant");
  EXPECT_EQ(by_id["AA-001"]["why"], "render");
  EXPECT_FALSE(by_id["AA-002"].contains("why")) << "na is not blocked";
  EXPECT_FALSE(by_id["AA-003"].contains("why")) << "needs no rendering";
  EXPECT_EQ(by_id["AA-004"]["state"], "clean");
  // Of the four checks only AA-001 both needs rendered pages and could not be run.
  EXPECT_EQ(d["blocked_by_rendering"], 1);
  EXPECT_EQ(
      d["rendering"],
      Json::parse(
          R"({"on": false, "pages": 0, "tried": 1, "failed": 1, "stopped": false, "skipped": "chromium missing", "of": 1})"));
}

TEST(PackRecord, TicketsAndTemplatesWithTheirCounts) {
  RunFolder r;
  r.setting("start", "https://shop.test/");
  for (const char* u : {"https://shop.test/p/1", "https://shop.test/p/2", "https://shop.test/p/3",
                        "https://shop.test/c/1"}) {
    r.page(u, 200, "text/html");
  }
  r.db.script(
      "CREATE TABLE tickets(key TEXT, check_id TEXT, template TEXT, severity TEXT, urls INT, state "
      "TEXT);"
      "CREATE TABLE templates(name TEXT, skeleton_hash TEXT, pages INT, example TEXT);"
      "CREATE TABLE url_templates(url TEXT, template TEXT);");
  // The tickets go in as k1, k2, k3 and are expected back as k3, k2, k1, so the order of insertion
  // cannot make the test pass by accident.
  r.sql("INSERT INTO tickets VALUES('k1','AB-001','product','review',2,'open')");
  r.sql("INSERT INTO tickets VALUES('k2','AB-001','product','fail',1,'open')");
  r.sql("INSERT INTO tickets VALUES('k3','AB-001',NULL,'fail',9,'closed')");
  // Summaries are joined to the stored tickets by key. This file knows k1 alone, so the others get
  // a null summary.
  r.file("tickets/tickets.json", R"([{"key": "k1", "summary": "S1", "description": "D1"}])");
  r.sql("INSERT INTO templates VALUES('category','h2',1,'https://shop.test/c/1')");
  // The stored count of 9 only places this group in the list, ahead of 5 and 1. The count in the
  // record is made afresh from the packed pages and comes to 3.
  r.sql("INSERT INTO templates VALUES('product','h1',9,'https://shop.test/p/1')");
  r.sql("INSERT INTO templates VALUES('gone','h3',5,'https://shop.test/g')");
  for (const char* u :
       {"https://shop.test/p/1", "https://shop.test/p/2", "https://shop.test/p/3"}) {
    r.sql("INSERT INTO url_templates VALUES(?, 'product')", {u});
  }
  r.sql("INSERT INTO url_templates VALUES('https://shop.test/c/1', 'category')");
  // Assigned to the group but never stored as a page, so it must not raise the group's count from
  // 3 to 4.
  r.sql("INSERT INTO url_templates VALUES('https://shop.test/unpacked', 'product')");
  r.check("AB-001", 3, 4, 0);
  r.finding("AB-001", "https://shop.test/p/1", "review");
  r.finding("AB-001", "https://shop.test/p/2", "review");
  // Gives /p/2 a fail on top of its review. A page counts once, under its worst flag: /p/2 as
  // fail, /p/1 as review and /p/3 as no_flag, which add up to the group's 3 pages.
  r.sql("INSERT INTO findings VALUES('AB-001','https://shop.test/p/2','second','fail')");
  Json d = pack(r.run).record;
  ASSERT_EQ(d["tickets"].size(), 3u);
  EXPECT_EQ(d["tickets"][0]["key"], "k3") << "closed before open";
  EXPECT_EQ(d["tickets"][1]["key"], "k2") << "fail before review";
  EXPECT_EQ(d["tickets"][2]["summary"], "S1");
  EXPECT_TRUE(d["tickets"][1]["summary"].is_null());
  ASSERT_EQ(d["templates"].size(), 3u);
  EXPECT_EQ(
      d["templates"][0],
      Json::parse(
          R"({"name": "product", "skeleton_hash": "h1", "pages": 3, "example": "https://shop.test/p/1", "fail": 1, "review": 1, "no_flag": 1})"));
  EXPECT_EQ(d["templates"][1]["name"], "gone") << "stored page counts order the list";
  EXPECT_EQ(d["templates"][1]["pages"], 0) << "a template none of whose pages was packed";
  EXPECT_EQ(d["templates"][1]["no_flag"], 0);
  EXPECT_EQ(page(d, "https://shop.test/p/3")["group"], "product");
  EXPECT_EQ(page(d, "https://shop.test/c/1")["group"], "category");
}

// Each ticket carries its page group by the readable name the ticket build
// gave it (templates.json's "label", also of a group no page is in, such as
// the site's "not found" pages), else by its key, for the shared copy's
// Tickets table.
TEST(PackRecord, TicketsNameTheirPageGroupAsTheTicketBuildDid) {
  RunFolder r;
  r.setting("start", "https://shop.test/");
  r.page("https://shop.test/p/1", 200, "text/html");
  // No templates tables are made, so the readable names can come only from templates.json.
  r.db.script(
      "CREATE TABLE tickets(key TEXT, check_id TEXT, template TEXT, severity TEXT, urls INT, state "
      "TEXT);");
  r.sql("INSERT INTO tickets VALUES('k1','AB-001','t-11111111','fail',1,'open')");
  r.sql("INSERT INTO tickets VALUES('k2','AB-002','t-22222222','fail',4,'open')");
  // Has no entry in templates.json, so its own key serves as the name.
  r.sql("INSERT INTO tickets VALUES('k3','AB-003','product','fail',2,'open')");
  r.file("tickets/templates.json",
         R"({"t-11111111": {"pages": 1, "label": "/p/\u2026"},)"
         R"( "t-22222222": {"pages": 0, "urls": 4, "label": "/events/\u2026"}})");
  Json d = pack(r.run).record;
  std::map<std::string, std::string> groups;
  for (const Json& t : d["tickets"]) groups[t["key"]] = t["group"];
  EXPECT_EQ(groups,
            (std::map<std::string, std::string>{
                {"k1", "/p/\xe2\x80\xa6"}, {"k2", "/events/\xe2\x80\xa6"}, {"k3", "product"}}));
}

TEST(PackRecord, ARefusedCrawlCarriesItsDiagnosisAndNoResults) {
  RunFolder r;
  r.setting("start", "https://shop.test/");
  r.page("https://shop.test/", 403, "text/html");
  r.page("https://shop.test/a", 403, "text/html");
  // A check and a finding are stored on purpose: the empty lists below then show that a refusal
  // withholds results, not that there were none.
  r.check("AB-001", 1, 1, 0);
  r.finding("AB-001", "https://shop.test/", "review");
  // No stopped_stage is set, so the stage falls back to "crawling". The checks are reported as not
  // run even though a check row is stored.
  r.setting("stopped", "by the user");
  Json d = pack(r.run).record;
  ASSERT_TRUE(d.contains("blocked"));
  EXPECT_EQ(d["blocked"]["status"], 403);
  EXPECT_EQ(d["checks"], Json::array());
  EXPECT_EQ(d["findings"], Json::array());
  EXPECT_EQ(d["tickets"], Json::array()) << "added although the crawl had no tickets table";
  EXPECT_EQ(d["summary"]["ran"], false);
  EXPECT_EQ(d["stopped"],
            Json::parse(R"({"stage": "crawling", "said": "by the user", "checks": "not run"})"));
}

TEST(PackRecord, OneHtmlPageKeepsTheResultsWhateverTheStoredDiagnosis) {
  RunFolder r;
  // The stored diagnosis claims a refusal, but the one HTML page answered with 200 outweighs it,
  // so no blocked key appears and the finding stays.
  r.setting("access", R"({"code": "challenge", "status": 403, "next": []})");
  r.page("https://shop.test/", 200, "text/html; charset=utf-8");
  r.check("AB-001", 1, 1, 0);
  r.finding("AB-001", "https://shop.test/", "review");
  r.setting("stopped", "by the user at 10:00");
  r.setting("stopped_stage", "checks");
  Json d = pack(r.run).record;
  EXPECT_FALSE(d.contains("blocked"));
  EXPECT_EQ(d["findings"].size(), 1u);
  EXPECT_EQ(d["stopped"]["checks"], "ran");
  EXPECT_EQ(d["stopped"]["stage"], "checks");
}

TEST(PackRecord, SideFilesJoinWholeAndAlertsOfRetiredChecksAreDropped) {
  RunFolder r;
  // The AI review comes from a setting in the database, while the other parts here are files in
  // the run folder.
  r.setting("ai_review", R"({"model": "m"})");
  r.file("bot_view.json", R"({"agents": []})");
  r.file("changes.json", R"({"compared_with": "older"})");
  r.file("alerts/events.json", R"([{"url": "https://shop.test/"}, {"kind": "no url"}])");
  Json d = pack(r.run).record;
  EXPECT_EQ(d["ai_review"], Json::parse(R"({"model": "m"})"));
  EXPECT_EQ(d["bot_view"], Json::parse(R"({"agents": []})"));
  EXPECT_EQ(d["changes"]["compared_with"], "older");
  // A side file that is absent leaves its key out, whereas ai_review stays in the record as null
  // when there is none.
  EXPECT_FALSE(d.contains("logs"));
  EXPECT_EQ(d["alerts"].size(), 2u);
}

TEST(PackRecord, BrokenInputsEndThePackWithASentence) {
  {
    RunFolder r;
    r.file("ledger.json", "{not json");
    EXPECT_THROW(pack(r.run), Error) << "a ledger that is not JSON";
  }
  {
    RunFolder r;
    r.file("changes.json", "[1,");
    EXPECT_THROW(pack(r.run), Error) << "a side file that is not JSON";
  }
  {
    RunFolder r;
    // The database itself is sound here; the bad text sits inside one row, and it still ends the
    // pack instead of being skipped.
    r.source_row("gsc", "page", "https://shop.test/", "not json");
    EXPECT_THROW(pack(r.run), Error) << "a stored row that is not JSON";
  }
  EXPECT_THROW(pack("/nonexistent/run"), Error) << "no crawl database";
  // A failed pack must leave nothing behind. SQLite's default way of opening creates a missing
  // database file, which would make a wrong path look like an empty crawl.
  EXPECT_FALSE(std::filesystem::exists("/nonexistent/run/crawl.sqlite"));
}

}  // namespace
}  // namespace zelto::pack
