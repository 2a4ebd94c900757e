// The read tools over a runs folder laid out by hand: the crawl list and its
// order, the id rule, paging and filters, the answer header, and the cap on
// page texts.
#include <gtest/gtest.h>

#include <map>

#include "core/files.h"
#include "core/json.h"
#include "front/mcp/mcp.h"
#include "runs_fixture.h"

namespace zelto::mcp_test {
namespace {

using mcp::call_tool;
using mcp::Context;
using mcp::ToolError;

// Crawls are written to disk as plain rows and files, and the answers of call_tool are compared
// with what those rows must add up to. The ReadTools tests share one runs folder, built once and
// only read afterwards, so a row added there shifts the counts expected in several tests. Suites
// that need other crawls build a folder of their own. In both cases a Context names the engine,
// runs and data folders, and a refusal arrives as a ToolError whose words are part of what is
// tested.
std::string repeat(char c, std::size_t n) {
  return std::string(n, c);
}

// Two crawls of shop.test (the later one audited, ticketed, rendered and
// compared), one sample crawl of blog.test, one damaged database, and
// entries the list never shows.
class ReadTools : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, which is why the folder hangs on a static
  // pointer and is deleted in TearDownTestSuite.
  static void SetUpTestSuite() {
    runs_ = new RunsFolder("read-tools");
    RunsFolder& r = *runs_;
    // This crawl gets a ledger but no tables for checks, tickets or alerts, so the tests use it to
    // see how the tools refuse when a step hasn't run.
    r.crawl("shop.test-old", "https://shop.test/", "full", "1600000000");
    r.write("shop.test-old", "ledger.json", R"({"html_200": 1, "completeness_score": 0.5})");

    // The empty mode leaves the mode row out, and the crawl list must then read the mode as
    // "full".
    r.crawl("shop.test-new", "https://shop.test/", "", "1700000000");
    sql::Db db = r.open("shop.test-new");
    add_check_tables(db);
    add_ticket_tables(db);
    add_render_table(db);
    add_alert_table(db);
    const std::string a = "https://shop.test/a", b = "https://shop.test/b";
    // The columns are url, status, content type, size, title, canonical and robots, and each row
    // is there for a case. The first title has 501 characters, one more than an answer shows.
    // /100xyoff/y would match "/100%_off/" if % and _ were taken as wildcards, and the logo drops
    // out when only HTML pages are asked for.
    const std::vector<std::vector<sql::Value>> responses = {
        {a, 200, "text/html; charset=utf-8", 100, repeat('T', 501), nullptr, nullptr},
        {b, 200, "text/html", 200, "B", "https://shop.test/a", nullptr},
        {"https://shop.test/c", 200, "text/html", 300, "C", nullptr, "NOINDEX, follow"},
        {"https://shop.test/100%_off/x", 200, "text/html", 1, "Sale", "", nullptr},
        {"https://shop.test/100xyoff/y", 200, "text/html", 1, "Other", nullptr, nullptr},
        {"https://shop.test/Blog/z", 404, "text/html", 1, "Missing", nullptr, nullptr},
        {"https://shop.test/logo.png", 200, "image/png", 5, nullptr, nullptr, nullptr}};
    for (const auto& v : responses) {
      db.execute(
          "INSERT INTO responses(url,status,content_type,size,title,canonical,robots) "
          "VALUES(?,?,?,?,?,?,?)",
          {v.begin(), v.end()});
    }
    // Of the two rows in urls one is fetched and one is skipped, so the list must report 1 URL and
    // none left.
    db.execute("INSERT INTO urls(url,kind,depth,state,reason) VALUES(?,?,?,?,?)",
               {a, "html", 0, "fetched", nullptr});
    db.execute("INSERT INTO urls(url,kind,depth,state,reason) VALUES(?,?,?,?,?)",
               {"https://shop.test/queued", "html", 1, "skipped", "max_depth"});
    db.execute("INSERT INTO settings VALUES('finished_at', '1700000600')");
    // Twelve links, because the page tool counts them all but names only ten sources.
    for (int i = 0; i < 12; ++i) {
      db.execute("INSERT INTO links VALUES(?,?,?,?)",
                 {"https://shop.test/p" + std::to_string(i), a, "to a", ""});
    }
    // These two links test the two directions: a nofollow link to the page is left out of inlinks,
    // while a nofollow link from the page still counts in outlinks.
    db.execute("INSERT INTO links VALUES(?,?,?,?)", {b, a, "nofollow", "nofollow"});
    db.execute("INSERT INTO links VALUES(?,?,?,?)", {a, b, "out", "nofollow"});
    // Eight findings: three for TE-010, two each for AC-001 and IN-002 and one for ZZ-404. The
    // equal pair tests the order of ties. Page a has one finding of each check, so it has four.
    for (const auto& [check, url] :
         std::vector<std::pair<std::string, std::string>>{{"IN-002", a},
                                                          {"IN-002", b},
                                                          {"AC-001", a},
                                                          {"AC-001", b},
                                                          {"TE-010", a},
                                                          {"TE-010", b},
                                                          {"TE-010", "https://shop.test/c"},
                                                          {"ZZ-404", a}}) {
      // The 600 characters of evidence are over the limit of 500 and must come back shortened.
      db.execute("INSERT INTO findings VALUES(?,?,?,?)",
                 {check, url, check == "ZZ-404" ? repeat('e', 600) : "seen", "fail"});
    }
    // The stored counts 5, 5, 9 and 0 differ on purpose from the 2, 2, 3 and 0 rows in findings,
    // so a total of 8 can only come from the rows. ZZ-404 is missing here, which leaves its
    // finding without a title.
    for (const auto& [check, n] : std::vector<std::pair<std::string, int>>{
             {"AC-001", 5}, {"IN-002", 5}, {"TE-010", 9}, {"QU-000", 0}}) {
      db.execute(
          "INSERT INTO checks_run(check_id,title,acceptance,source,needs,findings) "
          "VALUES(?,?,?,?,?,?)",
          {check, "Title " + check, repeat('x', 501), "src", "html", n});
    }
    // The fifth value is the number of URLs: 5, 9 and 5. K-1 and K-3 tie among the open tickets,
    // and the closed K-2 is the largest.
    db.execute("INSERT INTO tickets VALUES('K-1','IN-002','home','fail',5,'open',1,2)");
    db.execute("INSERT INTO tickets VALUES('K-2','AC-001','home','fail',9,'closed',1,2)");
    db.execute("INSERT INTO tickets VALUES('K-3','AC-001','list','fail',5,'open',1,2)");
    db.execute("INSERT INTO templates VALUES('home','h1',1,'https://shop.test/a')");
    db.execute("INSERT INTO templates VALUES('list','h2',7,'https://shop.test/b')");
    db.execute("INSERT INTO url_templates VALUES(?, 'home', 'h1')", {a});
    db.execute("INSERT INTO url_templates VALUES(?, 'list', 'h2')", {b});
    db.execute("INSERT INTO rendered(url,state,wait_mode,ms) VALUES(?, 'ok', 'load', 40)", {a});
    // This row is seen by the page tool, while the alerts tool reads events.json, so the two hold
    // different values: "new" here and 42 there.
    db.execute("INSERT INTO alerts(rule,url,before,after,severity) VALUES('title',?,?,?, 'fail')",
               {a, "old", "new"});
    db.commit();
    // Closed here so that no connection of the fixture is open while the tests read the file and
    // compare its bytes.
    db.close();
    // The two address lists are meant to come back as counts, 2 and 0, and not as part of the
    // ledger.
    r.write("shop.test-new", "ledger.json",
            R"({"html_200": 6, "sitemap_only": ["x", "y"], "crawl_only": [], )"
            R"("completeness_score": 0.9})");
    // The first description is one character over the limit of 2000, the second is empty, and K-3
    // has no entry at all.
    r.write("shop.test-new", "tickets/tickets.json",
            R"([{"key": "K-1", "summary": "one", "description": ")" + repeat('d', 2001) +
                R"("}, {"key": "K-2", "summary": "two", "description": ""}])");
    // The first event has a long text, a number and a null, to show how each is turned into text.
    // The second leaves evidence and severity out.
    r.write("shop.test-new", "alerts/events.json",
            R"([{"crawl_id": "shop.test-new", "rule": "title", "url": "https://shop.test/a", )"
            R"("before": ")" +
                repeat('b', 600) +
                R"(", "after": 42, "evidence": null, "severity": "fail", "ts": 1},)"
                R"( {"rule": "findings", "url": "check:TE-010", "before": 1, "after": 2}])");
    r.write("shop.test-new", "alerts/summary.json", R"({"coverage": {"changed": 1}})");

    // The start time lies between those of the two shop.test crawls, so the list order can't come
    // from the names.
    r.crawl("blog.test-1", "https://blog.test/", "sample", "1650000000");
    // Names that begin with "_" or "." are not listed, nor is a folder without a database. A
    // folder whose database can't be read is listed, with an error in place of its figures.
    r.crawl("_app", "", "", "");
    r.crawl(".hidden", "", "", "");
    std::filesystem::create_directories(r.runs() / "empty-folder");
    r.write("broken", "crawl.sqlite", "this is not a database, only text");
  }
  static void TearDownTestSuite() {
    delete runs_;
    runs_ = nullptr;
  }

  Context ctx() const {
    Context c;
    c.here = ZELTO_ENGINE_DIR "/app";
    c.runs = runs_->runs();
    c.data = runs_->data();
    return c;
  }
  // Takes a new Context for every call, so nothing that one tool leaves in it can reach the next.
  Json call(const std::string& tool, const Json& args) {
    Context c = ctx();
    return call_tool(c, tool, args);
  }
  std::string refusal(const std::string& tool, const Json& args) {
    try {
      call(tool, args);
    } catch (const ToolError& e) {
      return e.what();
    }
    return "(no refusal)";
  }

  static RunsFolder* runs_;
};

RunsFolder* ReadTools::runs_ = nullptr;

TEST_F(ReadTools, ListsCrawlsOldestFirstWithTheDamagedOneFirstAndHidesOtherEntries) {
  Json rows = call("list_crawls", Json::object());
  ASSERT_EQ(rows.size(), 4u) << dumps(rows);
  EXPECT_EQ(rows[0]["crawl_id"], "broken");
  EXPECT_TRUE(
      rows[0]["error"].get<std::string>().starts_with("this crawl's database can't be read ("));
  // The damaged crawl has its id and the error and no other key, so there are no figures that
  // could be taken for real ones.
  EXPECT_EQ(rows[0].size(), 2u);
  EXPECT_EQ(rows[1]["crawl_id"], "shop.test-old");
  EXPECT_EQ(rows[2]["crawl_id"], "blog.test-1");
  EXPECT_EQ(rows[3]["crawl_id"], "shop.test-new");

  const Json& latest = rows[3];
  EXPECT_EQ(latest["fetched_on"], "Tuesday, November 14, 2023, 10:13 PM UTC");
  EXPECT_EQ(latest["mode"], "full") << "no mode row reads as full";
  EXPECT_EQ(latest["urls"], 1) << "the URLs fetched, not the one skipped";
  EXPECT_EQ(latest["left"], 0);
  EXPECT_EQ(latest["whole"], true);
  EXPECT_FALSE(latest.contains("stopped_early"));
  EXPECT_EQ(latest["completeness"], 0.9);
  EXPECT_FALSE(latest.contains("completeness_note"));
  // Four steps left something in this crawl, and they are named in this fixed order. The sample
  // crawl below has none of their tables and gets an empty list, not a missing key.
  EXPECT_EQ(latest["ran"], Json({"checks", "tickets", "alerts", "render"}));
  EXPECT_EQ(latest["running"], false);
  EXPECT_FALSE(latest.contains("_t"));

  EXPECT_EQ(rows[2]["completeness_note"],
            "no completeness score: a sample crawl fetches only part of the site on purpose, so "
            "it is not measured against the sitemap");
  EXPECT_EQ(rows[2]["ran"], Json::array());
  EXPECT_EQ(rows[1]["fetched_on"], "Sunday, September 13, 2020, 12:26 PM UTC");
}

TEST_F(ReadTools, EveryCrawlToolRefusesIdsOutsideTheRunsFolder) {
  // delete_crawl is in the list too: it must refuse these ids before it offers a token.
  const std::vector<std::string> tools = {"crawl_summary", "pages",          "page",
                                          "findings",      "tickets",        "alerts",
                                          "templates",     "diagnose_crawl", "delete_crawl"};
  for (const std::string& tool : tools) {
    for (const char* id : {"../x", "a/b", ".", "..", ".hidden", ""}) {
      Json args = {{"crawl_id", id}};
      // page also needs a url, and without one the refusal would be about the url instead of the
      // id.
      if (tool == "page") args["url"] = "https://shop.test/a";
      EXPECT_EQ(refusal(tool, args), "crawl_id must be one of list_crawls") << tool << " " << id;
    }
    // This name passes the rule for ids, but the folder has no database, so the refusal is a
    // different one.
    Json args = {{"crawl_id", "empty-folder"}};
    if (tool == "page") args["url"] = "https://shop.test/a";
    EXPECT_EQ(refusal(tool, args), "no crawl named empty-folder; call list_crawls") << tool;
  }
}

TEST_F(ReadTools, SummaryCountsWhatTheLaterStepsLeft) {
  Json s = call("crawl_summary", {{"crawl_id", "shop.test-new"}});
  // The ledger comes back without sitemap_only and crawl_only, whose lengths are given as counts
  // beside it.
  EXPECT_EQ(s["ledger"], Json::parse(R"({"html_200": 6, "completeness_score": 0.9})"));
  EXPECT_EQ(s["sitemap_only_count"], 2);
  EXPECT_EQ(s["crawl_only_count"], 0);
  EXPECT_EQ(s["findings"], 8);
  // K-1 and K-3 are open. The two alert events are those of events.json, as the alerts table has
  // one row.
  EXPECT_EQ(s["tickets_open"], 2);
  EXPECT_EQ(s["alert_events"], 2);
  Json blog = call("crawl_summary", {{"crawl_id", "blog.test-1"}});
  // A crawl without checks leaves the findings key out instead of saying 0, which would read as a
  // clean result.
  EXPECT_FALSE(blog.contains("findings"));
  EXPECT_EQ(blog["ledger"], Json::object());
  EXPECT_TRUE(blog["completeness_note"].get<std::string>().find("sample") != std::string::npos);
}

TEST_F(ReadTools, FindingsArePagedAndSummedByCheck) {
  // A page of 3 out of 8 leaves 5. The sums by check still cover all eight, which is why TE-010
  // leads by_check although the page of findings itself starts with AC-001.
  Json f = call("findings", {{"crawl_id", "shop.test-new"}, {"limit", 3}});
  EXPECT_EQ(f["total"], 8);
  EXPECT_EQ(f["returned"], 3);
  EXPECT_EQ(f["more"], 5);
  ASSERT_EQ(f["by_check"].size(), 4u);
  EXPECT_EQ(f["by_check"][0]["check"], "TE-010");
  EXPECT_EQ(f["by_check"][1]["check"], "AC-001") << "equal counts come in id order";
  EXPECT_EQ(f["by_check"][2]["check"], "IN-002");
  EXPECT_EQ(f["by_check"][3]["title"], nullptr) << "ZZ-404 has no checks_run row";
  EXPECT_EQ(f["findings"][0]["check"], "AC-001");
  EXPECT_EQ(f["findings"][0]["title"], "Title AC-001");
  // The size is counted in bytes: 500 letters and the three bytes of the ellipsis in UTF-8. The
  // stored text had 501 letters, so a cut text is longer than the one it came from.
  EXPECT_EQ(f["findings"][0]["acceptance"].get<std::string>().size(), 503u) << "500 + the ellipsis";

  Json last = call("findings", {{"crawl_id", "shop.test-new"}, {"check_id", "ZZ-404"}});
  // The title is left out of a finding whose check has no row in checks_run, whereas by_check
  // above gives it as null.
  EXPECT_FALSE(last["findings"][0].contains("title"));
  EXPECT_TRUE(last["findings"][0]["evidence"].get<std::string>().ends_with("\xE2\x80\xA6"));
  EXPECT_EQ(last["per_check"], Json({{"ZZ-404", 1}}));

  // A limit above 500 gives 500; one below 1, or an offset below 0, is
  // refused with a sentence rather than read as some other number.
  EXPECT_EQ(call("findings", {{"crawl_id", "shop.test-new"}, {"limit", 1000}})["returned"], 8);
  EXPECT_EQ(refusal("findings", {{"crawl_id", "shop.test-new"}, {"limit", 0}}),
            "limit must be 1 or more (0 was given); at most 500 rows come at once, page on with "
            "offset");
  EXPECT_EQ(refusal("findings", {{"crawl_id", "shop.test-new"}, {"offset", -5}}),
            "offset must be 0 or more (-5 was given): it counts the rows to pass over from the "
            "first");
  // An offset past the end is no mistake. The answer is empty, more stays at 0 instead of falling
  // below it, and total still tells how many there are.
  Json past = call("findings", {{"crawl_id", "shop.test-new"}, {"offset", 50}});
  EXPECT_EQ(past["returned"], 0);
  EXPECT_EQ(past["more"], 0);
  EXPECT_EQ(past["total"], 8);

  Json home = call("findings", {{"crawl_id", "shop.test-new"}, {"template", "home"}});
  EXPECT_EQ(home["total"], 4) << "only the findings on pages of the home template";
  // A crawl that has no checks is refused, so it can't be confused with a crawl whose checks found
  // nothing.
  EXPECT_EQ(refusal("findings", {{"crawl_id", "shop.test-old"}}),
            "no checks ran on this crawl yet");
}

// A crawl with more findings than one answer carries: a limit past the cap
// of 500 returns 500, and the answer still counts all 600.
TEST(ReadToolsCap, ALimitPastTheCapReturnsTheCapAndCountsEveryFinding) {
  RunsFolder runs("read-tools-cap");
  runs.crawl("big.test-1", "https://big.test/", "", "1700000000");
  {
    sql::Db db = runs.open("big.test-1");
    add_check_tables(db);
    // The recursive query counts from 1 to 600 and makes one finding for each number, which spares
    // 600 separate inserts.
    db.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
        "INSERT INTO findings SELECT 'TE-010', 'https://big.test/p' || i, 'seen', 'fail' FROM n");
    db.execute("INSERT INTO checks_run(check_id,title,findings) VALUES('TE-010','Title',600)");
    db.commit();
  }
  Context c;
  c.here = ZELTO_ENGINE_DIR "/app";
  c.runs = runs.runs();
  c.data = runs.data();
  // The limits lie on both sides of the cap. With 501 the answer returns 500 rows and reports 600
  // - 500 = 100 more, so a caller can see that rows are still to come.
  struct Case {
    int limit, returned;
  } cases[] = {{499, 499}, {500, 500}, {501, 500}, {1000, 500}};
  for (const Case& k : cases) {
    Json f = call_tool(c, "findings", {{"crawl_id", "big.test-1"}, {"limit", k.limit}});
    EXPECT_EQ(f["returned"], k.returned) << "limit " << k.limit;
    EXPECT_EQ(f["findings"].size(), static_cast<std::size_t>(k.returned)) << "limit " << k.limit;
    EXPECT_EQ(f["total"], 600) << "limit " << k.limit;
    EXPECT_EQ(f["more"], 600 - k.returned) << "limit " << k.limit;
  }
}

// Robots "none" is noindex and nofollow both: its page is no indexable
// page, whatever its letter case or an agent's name before it; a rule's
// value "none" and a word holding "none" keep their page indexable.
TEST(ReadToolsRobots, RobotsNoneIsNotIndexable) {
  RunsFolder runs("read-tools-robots");
  runs.crawl("none.test-1", "https://none.test/", "", "1700000000");
  {
    sql::Db db = runs.open("none.test-1");
    // Page c shows that a semicolon separates rules as well as a comma does, and page f that a
    // missing robots value leaves the page indexable.
    const std::vector<std::pair<std::string, sql::Value>> pages = {
        {"https://none.test/a", "none"},
        {"https://none.test/b", "googlebot: None"},
        {"https://none.test/c", "nofollow;none"},
        {"https://none.test/d", "index, max-image-preview:none"},
        {"https://none.test/e", "nonesuch"},
        {"https://none.test/f", nullptr}};
    for (const auto& [url, robots] : pages) {
      db.execute(
          "INSERT INTO responses(url,status,content_type,size,title,canonical,robots) "
          "VALUES(?,200,'text/html',1,'T',NULL,?)",
          {url, robots});
    }
    db.commit();
  }
  Context c;
  c.here = ZELTO_ENGINE_DIR "/app";
  c.runs = runs.runs();
  c.data = runs.data();
  // The question is put both ways, and the two answers together must hold the six pages once each,
  // so no page can drop out of both.
  for (const auto& [indexable, want] : std::vector<std::pair<bool, std::vector<std::string>>>{
           {true, {"https://none.test/d", "https://none.test/e", "https://none.test/f"}},
           {false, {"https://none.test/a", "https://none.test/b", "https://none.test/c"}}}) {
    Json answer = call_tool(c, "pages", {{"crawl_id", "none.test-1"}, {"indexable", indexable}});
    std::vector<std::string> got;
    for (const Json& p : answer["pages"]) got.push_back(p["url"]);
    EXPECT_EQ(got, want) << "indexable " << indexable;
  }
}

TEST_F(ReadTools, PagesFilterByAnExactPathPrefixAndIndexability) {
  struct Case {
    Json args;
    std::vector<std::string> urls;
    const char* why;
  };
  // For indexable with status 200, six responses have that status. The logo is no HTML page, /b
  // has its canonical elsewhere and /c is noindex, which leaves three. An empty canonical counts
  // as none. The lists are in byte order, so digits come first, then capitals, then small letters.
  const std::vector<Case> cases = {
      {{{"path_prefix", "/100%_off/"}},
       {"https://shop.test/100%_off/x"},
       "% and _ are plain characters, not wildcards"},
      {{{"path_prefix", "/blog/"}}, {}, "the prefix is compared with its letter case"},
      {{{"path_prefix", "/Blog/"}}, {"https://shop.test/Blog/z"}, "same case matches"},
      {{{"path_prefix", "Blog/"}},
       {"https://shop.test/Blog/z"},
       "the leading slash may be left out"},
      {{{"indexable", true}, {"status", 200}},
       {"https://shop.test/100%_off/x", "https://shop.test/100xyoff/y", "https://shop.test/a"},
       "no noindex, canonical self, empty or none"},
      {{{"indexable", false}},
       {"https://shop.test/Blog/z", "https://shop.test/b", "https://shop.test/c"},
       "404, a canonical elsewhere, NOINDEX in capitals"},
      {{{"html_only", false}, {"status", 200}, {"template", "list"}},
       {"https://shop.test/b"},
       "template join"},
  };
  // The crawl id is added here, to a copy, so the cases hold only the filters they are about.
  for (const Case& c : cases) {
    Json args = c.args;
    args["crawl_id"] = "shop.test-new";
    Json answer = call("pages", args);
    std::vector<std::string> got;
    for (const Json& p : answer["pages"]) got.push_back(p["url"]);
    EXPECT_EQ(got, c.urls) << c.why;
    EXPECT_EQ(answer["total"], c.urls.size()) << c.why;
    // A prefix that matches nothing says so, with what it was compared with.
    EXPECT_EQ(answer.contains("why_none"), c.args.contains("path_prefix") && c.urls.empty())
        << c.why;
  }
  EXPECT_EQ(call("pages", {{"crawl_id", "shop.test-new"}, {"path_prefix", "/blog/"}})["why_none"],
            "No page of this crawl has an address that starts with https://shop.test/blog/ "
            "(path_prefix is a path from the site's root, compared with its letter case).");
  // Seven counts the logo. The next call keeps to HTML, the default, so it has six pages, and a
  // limit of 1 leaves five more.
  Json all = call("pages", {{"crawl_id", "shop.test-new"}, {"html_only", false}});
  EXPECT_EQ(all["total"], 7);
  Json first = call("pages", {{"crawl_id", "shop.test-new"}, {"limit", 1}});
  EXPECT_EQ(first["pages"][0]["url"], "https://shop.test/100%_off/x");
  EXPECT_EQ(first["more"], 5);
  Json a = call("pages", {{"crawl_id", "shop.test-new"}, {"path_prefix", "/a"}});
  EXPECT_EQ(a["pages"][0]["inlinks"], 12) << "the nofollow link is not counted";
  EXPECT_EQ(a["pages"][0]["robots"], "") << "null reads as empty text";
  EXPECT_EQ(refusal("pages", {{"crawl_id", "shop.test-old"}, {"template", "home"}}),
            "this crawl has no templates yet: run the tickets module on it");
}

TEST_F(ReadTools, PageGathersEverythingStoredAboutOneUrl) {
  Json p = call("page", {{"crawl_id", "shop.test-new"}, {"url", "https://shop.test/a"}});
  EXPECT_EQ(p["found"], true);
  EXPECT_EQ(p["ledger"]["state"], "fetched");
  // The stored title has 501 letters, so exactly one is replaced by the ellipsis.
  EXPECT_EQ(p["response"]["title"].get<std::string>(), repeat('T', 500) + "\xE2\x80\xA6");
  EXPECT_EQ(p["response"]["redirect_to"], nullptr);
  // The count covers the twelve links that are followed, while the list of sources stops at ten.
  // The two numbers may therefore differ in one answer.
  EXPECT_EQ(p["inlinks"], 12);
  EXPECT_EQ(p["inlink_sources"].size(), 10u);
  EXPECT_EQ(p["outlinks"], 1) << "a nofollow link from the page still counts";
  EXPECT_EQ(p["template"], "home");
  EXPECT_EQ(p["findings"].size(), 4u);
  EXPECT_EQ(p["render"]["wait_mode"], "load");
  // "new" is from the alerts table; the event file has 42 for the same page and rule.
  EXPECT_EQ(p["alerts"][0]["after"], "new");
  EXPECT_EQ(p["note"], mcp::DATA_NOTE);

  Json missing = call("page", {{"crawl_id", "shop.test-new"}, {"url", "https://shop.test/absent"}});
  std::vector<std::string> keys;
  // The keys are compared as a list, so their order counts too. An unknown address still gets the
  // header, the template and empty lists, but no ledger and no response.
  for (auto it = missing.begin(); it != missing.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"crawl_id", "site", "fetched_on", "mode", "url",
                                            "found", "template", "findings", "alerts", "note"}));
  EXPECT_EQ(missing["template"], nullptr);

  // The address is in urls but was never fetched. That is enough for found to be true, and the
  // response is left out because there is none.
  Json queued = call("page", {{"crawl_id", "shop.test-new"}, {"url", "https://shop.test/queued"}});
  EXPECT_EQ(queued["found"], true);
  EXPECT_FALSE(queued.contains("response"));
}

TEST_F(ReadTools, TicketsListOpenOnesByDefaultAndOneInFullByKey) {
  Json open = call("tickets", {{"crawl_id", "shop.test-new"}});
  EXPECT_EQ(open["count"], 2);
  // K-1 and K-3 both have 5 URLs, so the key decides.
  EXPECT_EQ(open["tickets"][0]["key"], "K-1") << "equal URL counts in key order";
  EXPECT_EQ(open["tickets"][0]["summary"], "one");
  EXPECT_EQ(open["tickets"][1]["summary"], nullptr) << "no entry in the ticket file";
  EXPECT_FALSE(open["tickets"][0].contains("description"));

  // With all states included, K-2 and its 9 URLs move to the front, although it is closed.
  Json all = call("tickets", {{"crawl_id", "shop.test-new"}, {"state", "all"}});
  EXPECT_EQ(all["tickets"][0]["key"], "K-2") << "most URLs first";
  EXPECT_EQ(refusal("tickets", {{"crawl_id", "shop.test-new"}, {"state", "ALL"}}),
            "state must be open, closed or all, not \"ALL\"");

  Json one = call("tickets", {{"crawl_id", "shop.test-new"}, {"key", "K-2"}});
  EXPECT_EQ(one["tickets"][0]["state"], "closed") << "a key ignores the state filter";
  EXPECT_EQ(one["tickets"][0]["description"], nullptr) << "an empty description";
  // The description had 2001 characters and is cut to 2000 with no ellipsis added, unlike the
  // texts that are cut at 500.
  Json k1 = call("tickets", {{"crawl_id", "shop.test-new"}, {"detail", true}});
  EXPECT_EQ(k1["tickets"][0]["description"].get<std::string>().size(), 2000u);
  EXPECT_EQ(refusal("tickets", {{"crawl_id", "shop.test-new"}, {"key", "K-9"}}),
            "no ticket K-9 on this crawl; call tickets without key for the list");
  EXPECT_EQ(refusal("tickets", {{"crawl_id", "blog.test-1"}}),
            "no tickets on this crawl yet: run the tickets module on it");
}

TEST_F(ReadTools, AlertsCapTheComparedValues) {
  Json a = call("alerts", {{"crawl_id", "shop.test-new"}});
  ASSERT_EQ(a["count"], 2);
  // 600 letters become 500 and the ellipsis.
  EXPECT_EQ(a["events"][0]["before"].get<std::string>(), repeat('b', 500) + "\xE2\x80\xA6");
  // The compared values always arrive as text: the number 42 becomes "42" and a null becomes an
  // empty text.
  EXPECT_EQ(a["events"][0]["after"], "42");
  EXPECT_EQ(a["events"][0]["evidence"], "");
  EXPECT_EQ(a["coverage"], Json({{"changed", 1}}));
  // summary.json holds coverage but no reasons, and a missing part reads as null.
  EXPECT_EQ(a["not_comparable_reasons"], nullptr);
  EXPECT_EQ(call("alerts", {{"crawl_id", "shop.test-new"}, {"rule", "findings"}})["count"], 1);
  // Only the start is compared, so the list of rules may grow at its end. "Title" is refused
  // because the rule is written "title".
  EXPECT_EQ(refusal("alerts", {{"crawl_id", "shop.test-new"}, {"rule", "Title"}})
                .rfind("no alert rule \"Title\"; the rules are canonical, canonical_away, ", 0),
            0u);
  EXPECT_EQ(refusal("alerts", {{"crawl_id", "shop.test-old"}}),
            "no alerts ran on this crawl: it is not the current side of a comparison yet");
}

TEST_F(ReadTools, TemplatesAndTheCheckCatalogueOfTheLatestAuditedCrawl) {
  Json t = call("templates", {{"crawl_id", "shop.test-new"}});
  EXPECT_EQ(t["templates"][0]["name"], "list") << "most pages first";
  EXPECT_EQ(refusal("templates", {{"crawl_id", "shop.test-old"}}),
            "no templates on this crawl yet: run the tickets module on it");

  // No crawl is named, so the tool picks one itself. shop.test-new is the only crawl here that has
  // checks.
  Json c = call("checks_catalogue", Json::object());
  EXPECT_EQ(c["crawl_id"], "shop.test-new");
  // checks_run has four rows, and three of them have a count above 0. QU-000 ran and flagged
  // nothing, so it counts as implemented only.
  EXPECT_EQ(c["implemented"], 4);
  EXPECT_EQ(c["flagged"], 3);
  std::vector<std::string> order;
  for (const Json& x : c["checks"]) order.push_back(x["check_id"]);
  // The stored counts decide the order: 9 for TE-010, then 5 for both others, which follow in id
  // order.
  EXPECT_EQ(order, (std::vector<std::string>{"TE-010", "AC-001", "IN-002"}));
  Json all = call("checks_catalogue", {{"flagged_only", false}});
  EXPECT_EQ(all["checks"].size(), 4u);
  EXPECT_EQ(all["checks"][0].size(), 4u) << "the short form";
  EXPECT_EQ(call("checks_catalogue", {{"check_id", "QU-000"}})["checks"][0]["findings"], 0);
  EXPECT_EQ(refusal("checks_catalogue", {{"check_id", "te-010"}}), "no check te-010 on this crawl");
}

TEST_F(ReadTools, ReadingChangesNothingInTheRunFolder) {
  std::filesystem::path dir = runs_->runs() / "shop.test-new";
  // The bytes are kept, not the time of change, so a write that puts something different in the
  // file is noticed however quick it is.
  std::string before = read_file(dir / "crawl.sqlite");
  std::size_t files = std::distance(std::filesystem::recursive_directory_iterator(dir),
                                    std::filesystem::recursive_directory_iterator());
  const Json crawl = {{"crawl_id", "shop.test-new"}};
  for (const char* tool :
       {"crawl_summary", "pages", "findings", "tickets", "alerts", "templates"}) {
    call(tool, crawl);
  }
  call("page", {{"crawl_id", "shop.test-new"}, {"url", "https://shop.test/a"}});
  call("checks_catalogue", Json::object());
  call("list_crawls", Json::object());
  EXPECT_EQ(read_file(dir / "crawl.sqlite"), before);
  // SQLite can create journal, write-ahead and shared-memory files next to a database, even for a
  // reader. Comparing the number of entries would show one that was left behind.
  EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(dir),
                          std::filesystem::recursive_directory_iterator()),
            static_cast<std::ptrdiff_t>(files))
      << "no journal or other file was left beside the database";
}

// Arguments no crawl could answer are refused, as checks_catalogue refuses
// an unknown check, never answered with an empty page.
TEST_F(ReadTools, ArgumentsNoCrawlCouldAnswerAreRefused) {
  struct Case {
    const char* tool;
    Json args;
    std::string said;  // how the refusal begins
  } cases[] = {
      {"tickets", {{"state", "weird"}}, "state must be open, closed or all, not \"weird\""},
      {"alerts", {{"rule", "nope"}}, "no alert rule \"nope\"; the rules are "},
      {"pages", {{"limit", -1}}, "limit must be 1 or more (-1 was given)"},
      {"tickets", {{"limit", -1}}, "limit must be 1 or more (-1 was given)"},
      {"findings", {{"check_id", "ZZ-999"}}, "no check ZZ-999 on this crawl; checks_catalogue"},
  };
  // The reference isn't const because the crawl id is written into the arguments of the case.
  for (Case& c : cases) {
    c.args["crawl_id"] = "shop.test-new";
    EXPECT_EQ(refusal(c.tool, c.args).rfind(c.said, 0), 0u)
        << c.tool << " " << dumps(c.args) << ": " << refusal(c.tool, c.args);
  }
  // A check that ran and flagged nothing is no mistake.
  EXPECT_EQ(call("findings", {{"crawl_id", "shop.test-new"}, {"check_id", "QU-000"}})["total"], 0);
}

// Every way a crawl falls short reads so through MCP, in the run list's
// words: the list's completeness and stopped_early, the URLs it fetched
// (not those it never did), the summary's flags and figures note, the
// catalogue and the diagnosis.
TEST(CrawlsCutShort, ReadAsCutShortInEveryTool) {
  RunsFolder r("cut-short");
  // finished writes the finished_at row and checked adds a row to checks_run. fetched and queued
  // are numbers of addresses, and capped is the text stored when a limit ended the crawl.
  struct Made {
    const char* id;
    const char* started;
    bool finished, checked;
    int fetched, queued;
    const char* capped;
  };
  // The first crawl is the whole one that the others are compared with. The next three are cut
  // short in different ways: by the URL limit, without checks, and without an end. The last three
  // look whole at this point and get their trouble in the blocks below.
  const Made made[] = {
      {"cut.test-whole", "1700000000", true, true, 8, 0, ""},
      {"cut.test-limit", "1700100000", true, true, 4, 15,
       "the URL limit of 4 pages ended the "
       "crawl with 15 URLs still queued"},
      {"cut.test-aborted", "1700200000", true, false, 5, 0, ""},
      {"cut.test-killed", "1700300000", false, false, 2, 15, ""},
      {"cut.test-gaveup", "1700400000", true, true, 3, 0, ""},
      {"cut.test-crux", "1700500000", true, true, 3, 0, ""},
      {"cut.test-later", "1700600000", true, true, 4, 0, ""},
  };
  for (const Made& m : made) {
    r.crawl(m.id, "https://cut.test/", "full", m.started);
    sql::Db db = r.open(m.id);
    add_check_tables(db);
    if (m.finished) db.execute("INSERT INTO settings VALUES('finished_at', ?)", {m.started});
    // Looks at the first character, so an empty text writes no row and the crawl has no limit to
    // report.
    if (*m.capped) db.execute("INSERT INTO settings VALUES('capped', ?)", {m.capped});
    // Addresses are numbered through, the fetched ones first. For the crawl with the limit, 4 + 15
    // = 19 are made: p0 to p3 are fetched and p4 to p18 stay queued.
    for (int i = 0; i < m.fetched + m.queued; ++i) {
      const std::string url = "https://cut.test/p" + std::to_string(i);
      db.execute("INSERT INTO urls(url,kind,depth,state) VALUES(?,'html',1,?)",
                 {url, i < m.fetched ? "fetched" : "queued"});
      if (i < m.fetched)
        db.execute("INSERT INTO responses(url,status,content_type) VALUES(?,200,'text/html')",
                   {url});
    }
    // The row has 0 findings, which makes "checked and nothing found" different from "not
    // checked".
    if (m.checked)
      db.execute(
          "INSERT INTO checks_run(check_id,title,acceptance,source,needs,findings) "
          "VALUES('IN-002','Title','x','src','html',0)");
    db.commit();
    // All seven ledgers claim a completeness of 1.0, so a null in an answer shows that the tool
    // held the score back.
    r.write(m.id, "ledger.json", R"({"html_200": 5, "completeness_score": 1.0})");
  }
  {
    // Rendering that ran to its end but gave up on one of its three pages.
    sql::Db db = r.open("cut.test-gaveup");
    // Two pages are rendered and one timed out, which gives the "1 of the 3 pages" expected below.
    db.script(
        "CREATE TABLE IF NOT EXISTS rendered(url TEXT PRIMARY KEY, state TEXT, wait_mode TEXT);"
        "INSERT INTO rendered VALUES ('https://cut.test/p0','rendered',''), "
        "('https://cut.test/p1','rendered',''), ('https://cut.test/p2','render_timeout','load')");
    db.commit();
  }
  {
    // Lighthouse measured its page, and the Chrome UX Report read failed.
    sql::Db db = r.open("cut.test-crux");
    db.script(
        "CREATE TABLE IF NOT EXISTS lighthouse(url TEXT PRIMARY KEY, state TEXT);"
        "INSERT INTO lighthouse VALUES ('https://cut.test/p0', 'ok');"
        "INSERT INTO settings VALUES ('lighthouse', '1 pages, up to 1 per page family'), "
        "('crux_failed', 'the Chrome UX Report read failed for 2 of 2 addresses (the API "
        "answered 500); the checks that need field data are not checkable on them');");
    db.commit();
  }
  {
    // Stopped in its server log step once every URL was fetched and checked.
    sql::Db db = r.open("cut.test-later");
    // No address is queued in this crawl, so only these two settings tell that it was stopped, and
    // in which step.
    db.script(
        "INSERT INTO settings VALUES ('stopped', 'by the user during the server log; Resume "
        "continues it'), ('stopped_stage', 'log file');");
    db.commit();
  }
  Context c;
  c.here = ZELTO_ENGINE_DIR "/app";
  c.runs = r.runs();
  c.data = r.data();
  // Keyed by id, so the checks below don't depend on the order of the list.
  std::map<std::string, Json> rows;
  for (const Json& row : call_tool(c, "list_crawls", Json::object()))
    rows[row["crawl_id"].get<std::string>()] = row;
  EXPECT_FALSE(rows["cut.test-whole"].contains("stopped_early"));
  // Its pages are whole: the note says what the step left, not that they
  // cover only what it fetched.
  EXPECT_EQ(rows["cut.test-later"].value("stopped_early", ""),
            "this crawl was stopped in its server log step: every URL was fetched and checked, but "
            "the server log analysis is missing, and the checks that read it did not judge the "
            "site; say so beside its figures")
      << rows["cut.test-later"];
  // The pages of this crawl are complete, so the sentence about partial figures would be wrong
  // here.
  EXPECT_EQ(call_tool(c, "crawl_summary", {{"crawl_id", "cut.test-later"}})
                .value("figures_note", "")
                .find("cover only what it fetched"),
            std::string::npos);
  EXPECT_EQ(rows["cut.test-whole"]["completeness"], 1.0);
  // These are fragments without a subject. The same words must turn up in stopped_early, in the
  // completeness note and in the notes of the other tools, so the tools can't drift apart in what
  // they say.
  const std::map<std::string, std::string> said = {
      {"cut.test-limit", "reached its URL limit, with 15 URLs never fetched"},
      {"cut.test-aborted", "ran no checks: they did not run to their end on it"},
      {"cut.test-killed", "did not end"},
  };
  for (const auto& [id, words] : said) {
    const Json& row = rows[id];
    EXPECT_EQ(row.value("stopped_early", ""),
              "this crawl " + words +
                  ": its pages, findings and counts cover only what it fetched and judged, not "
                  "the whole site")
        << id;
    // The ledger says 1.0, but a crawl that was cut short gives no score and says why in the note.
    EXPECT_EQ(row["completeness"], nullptr) << id;
    EXPECT_EQ(row.value("completeness_note", ""), "no completeness score: this crawl " + words)
        << id;
    EXPECT_EQ(row["whole"], false) << id;
  }
  EXPECT_EQ(rows["cut.test-killed"]["urls"], 2) << "the URLs fetched, not the 15 never fetched";
  // A step that gave up on pages is said; the crawl, its pages judged on
  // their raw HTML, is not whole (no comparison base), and not cut short.
  const std::string gave =
      "this crawl gave up rendering 1 of the 3 pages it tried: Chrome did not render it, "
      "and the checks judged it on the raw HTML";
  EXPECT_EQ(rows["cut.test-gaveup"].value("gave_up", ""), gave) << rows["cut.test-gaveup"].dump();
  // A page that wasn't rendered makes the crawl unfit as a base for comparison, so whole is false
  // even though stopped_early is absent.
  EXPECT_EQ(rows["cut.test-gaveup"]["whole"], false);
  EXPECT_FALSE(rows["cut.test-gaveup"].contains("stopped_early")) << rows["cut.test-gaveup"];
  EXPECT_FALSE(rows["cut.test-whole"].contains("gave_up"));
  EXPECT_EQ(call_tool(c, "crawl_summary", {{"crawl_id", "cut.test-gaveup"}})
                .value("gave_up", "")
                .rfind(gave, 0),
            0u);
  const Json gave_up = call_tool(c, "diagnose_crawl", {{"crawl_id", "cut.test-gaveup"}});
  EXPECT_EQ(gave_up["verdict"], "problems") << gave_up.dump();
  // The quotes are part of the search, so only a complete JSON string matches and not the same
  // letters inside a sentence.
  EXPECT_NE(gave_up.dump().find("\"gave_up\""), std::string::npos) << gave_up.dump();
  // A failed Chrome UX Report read is said by the same words, in a problem
  // of its own, and leaves the crawl whole.
  const std::string crux =
      "this crawl ran its Lighthouse step with a failure: the Chrome UX Report read failed for 2 "
      "of 2 addresses (the API answered 500)";
  EXPECT_EQ(rows["cut.test-crux"].value("gave_up", "").rfind(crux, 0), 0u) << rows["cut.test-crux"];
  // Unlike the pages that weren't rendered, missing field data leaves whole at true. The diagnosis
  // still reports it, under a kind of its own.
  EXPECT_EQ(rows["cut.test-crux"]["whole"], true);
  EXPECT_EQ(call_tool(c, "crawl_summary", {{"crawl_id", "cut.test-crux"}})
                .value("gave_up", "")
                .rfind(crux, 0),
            0u);
  const Json field = call_tool(c, "diagnose_crawl", {{"crawl_id", "cut.test-crux"}});
  EXPECT_EQ(field["verdict"], "problems") << field.dump();
  EXPECT_NE(field.dump().find("\"field_data\""), std::string::npos) << field.dump();
  EXPECT_EQ(field.dump().find("\"gave_up\""), std::string::npos) << field.dump();
  // The crawl was killed with 2 addresses fetched and 15 queued, and the queued ones are reported
  // as left.
  EXPECT_EQ(rows["cut.test-killed"]["left"], 15);

  const Json aborted = call_tool(c, "crawl_summary", {{"crawl_id", "cut.test-aborted"}});
  // No checks ran, so the number of flags is unknown and must be null.
  EXPECT_EQ(aborted["flags"], nullptr) << "no 0 to quote";
  EXPECT_EQ(aborted.value("figures_note", "").rfind("the checks did not run to their end", 0), 0u)
      << aborted.dump();
  const Json limited = call_tool(c, "crawl_summary", {{"crawl_id", "cut.test-limit"}});
  EXPECT_NE(limited.value("figures_note", "")
                .find("This crawl reached its URL limit, with 15 "
                      "URLs never fetched, so these figures cover "
                      "only what it fetched"),
            std::string::npos)
      << limited.dump();

  // The rows of findings, pages and the catalogue carry the same word; a
  // crawl whose checks never ended has no flags to quote there either.
  for (const auto& [id, words] : said) {
    // Built from the same fragments as the sentence in the crawl list, and findings and pages must
    // both carry it word for word.
    const std::string note = "this crawl " + words +
                             ": its pages, findings and counts cover only what it fetched and "
                             "judged, not the whole site";
    for (const char* tool : {"findings", "pages"})
      EXPECT_EQ(call_tool(c, tool, {{"crawl_id", id}}).value("stopped_early", ""), note)
          << tool << " " << id;
  }
  EXPECT_FALSE(
      call_tool(c, "findings", {{"crawl_id", "cut.test-whole"}}).contains("stopped_early"));
  EXPECT_FALSE(call_tool(c, "pages", {{"crawl_id", "cut.test-whole"}}).contains("stopped_early"));
  for (const char* id : {"cut.test-aborted", "cut.test-killed"}) {
    const Json found = call_tool(c, "findings", {{"crawl_id", id}});
    EXPECT_EQ(found["flags"], nullptr) << id << " " << found.dump();
    EXPECT_EQ(found.value("figures_note", "").rfind("the checks did not run to their end", 0), 0u)
        << found.dump();
  }
  // This crawl was cut short too, but its checks ran, so 0 is a real count here and not null.
  EXPECT_EQ(call_tool(c, "findings", {{"crawl_id", "cut.test-limit"}})["flags"], 0);
  EXPECT_EQ(
      call_tool(c, "checks_catalogue", {{"crawl_id", "cut.test-limit"}}).value("stopped_early", ""),
      "this crawl reached its URL limit, with 15 URLs never fetched: its pages, findings "
      "and counts cover only what it fetched and judged, not the whole site");

  // The failure after the call is reached only when nothing is thrown. The refusal repeats the
  // fragment used above and adds what the user can do.
  try {
    call_tool(c, "checks_catalogue", {{"crawl_id", "cut.test-aborted"}});
    ADD_FAILURE() << "the catalogue of a crawl without checks answered";
  } catch (const ToolError& e) {
    EXPECT_EQ(std::string(e.what()),
              "no checks ran on the crawl cut.test-aborted (it ran no checks: they did not run to "
              "their end on it), so it has no checks to list: run its checks again in the Zelto "
              "app, or crawl the site again");
  }

  for (const char* id : {"cut.test-aborted", "cut.test-killed", "cut.test-limit"}) {
    const Json d = call_tool(c, "diagnose_crawl", {{"crawl_id", id}});
    EXPECT_EQ(d["verdict"], "problems") << id << " " << d.dump();
    // A diagnosis can list several problems, so it is enough that one of them is of the kind
    // "cut_short".
    bool named = false;
    for (const Json& p : d["problems"]) named = named || p["kind"] == "cut_short";
    EXPECT_TRUE(named) << id << " " << d.dump();
  }
  const Json capped = call_tool(c, "diagnose_crawl", {{"crawl_id", "cut.test-limit"}});
  bool limit_named = false;
  // Suggested changes hang below each problem, so both levels are searched. One must name max_urls
  // and give as its reason the very text stored in the capped setting.
  for (const Json& p : capped["problems"])
    for (const Json& ch : p["change"])
      limit_named = limit_named || (ch["setting"] == "max_urls" &&
                                    ch["why"] ==
                                        "the URL limit of 4 pages ended the crawl with "
                                        "15 URLs still queued");
  EXPECT_TRUE(limit_named) << capped.dump();
  EXPECT_EQ(call_tool(c, "diagnose_crawl", {{"crawl_id", "cut.test-whole"}})["verdict"],
            "nothing went wrong");
}

// An import of another crawler's export holds only what the export holds:
// its summary tells the assistant so beside the figures, with the checks
// that ran on it, and its diagnosis says in a sentence why it has none.
TEST(ImportedCrawl, SaysWhatItCoversInEveryTool) {
  RunsFolder r("imported");
  r.crawl("imp.test-import", "https://imp.test/", "import", "1700000000");
  // This connection stays open while the tools read, so the rows become visible to them only
  // through the commit below.
  sql::Db db = r.open("imp.test-import");
  add_check_tables(db);
  db.execute("INSERT INTO settings VALUES('finished_at', '1700000000')");
  // The speed is a word here. Code that reads it as a number must cope with that, which is why the
  // diagnosis is searched for "Error" at the end.
  db.execute("INSERT INTO settings VALUES('rps', 'imported')");
  for (const char* url : {"https://imp.test/", "https://imp.test/a"}) {
    db.execute("INSERT INTO urls(url,kind,depth,state) VALUES(?,'html',1,'fetched')", {url});
    db.execute("INSERT INTO responses(url,status,content_type) VALUES(?,200,'text/html')", {url});
  }
  // The three rows have the states "found", "na" and "cant". Only the first counts as run, which
  // gives "1 of the 3 checks".
  db.execute(
      "INSERT INTO checks_run(check_id,title,acceptance,source,needs,findings,state) VALUES "
      "('IN-002','Title','x','src','html',1,'found'), ('IN-003','H1','x','src','html',0,'na'), "
      "('IN-004','Meta','x','src','render',0,'cant')");
  db.execute("INSERT INTO findings VALUES('IN-002','https://imp.test/a','','warn')");
  db.commit();
  Context c;
  c.here = ZELTO_ENGINE_DIR "/app";
  c.runs = r.runs();
  c.data = r.data();
  // The summary and the diagnosis must describe the import in the same words and differ only in
  // how the sentence goes on.
  const std::string words =
      "is an import of another crawler's export, with 1 of the 3 checks run on what it holds";
  const Json summary = call_tool(c, "crawl_summary", {{"crawl_id", "imp.test-import"}});
  EXPECT_NE(summary.value("figures_note", "").find("This crawl " + words + ", so these figures"),
            std::string::npos)
      << summary.dump();
  const Json d = call_tool(c, "diagnose_crawl", {{"crawl_id", "imp.test-import"}});
  // The verdict is neither "problems" nor "nothing went wrong", since this crawl made no requests
  // that could be judged.
  EXPECT_EQ(d["verdict"], "not diagnosed") << d.dump();
  EXPECT_EQ(
      d.value("note", "").rfind("This crawl " + words + ": Zelto fetched none of its pages", 0), 0u)
      << d.dump();
  EXPECT_EQ(d.dump().find("Error"), std::string::npos) << d.dump();
}

// Without a crawl id the catalogue reads what the site's name reads: the
// site's newest crawl that ended whole, passing over a newer crawl stopped
// early and a newer watch crawl, each checked, and says so.
TEST(CheckCatalogue, PassesOverCrawlsThatDidNotEndWhole) {
  RunsFolder r("catalogue");
  struct Made {
    const char* id;
    const char* mode;
    const char* started;
    const char* stopped;
  };
  // The whole crawl is the oldest of the three, so taking simply the newest one would give the
  // wrong answer.
  for (const Made& m : {Made{"shop.test-whole", "full", "1700000000", ""},
                        Made{"shop.test-stopped", "full", "1700100000", "by the user"},
                        Made{"shop.test-watch", "watch", "1700200000", ""}}) {
    r.crawl(m.id, "https://shop.test/", m.mode, m.started);
    sql::Db db = r.open(m.id);
    add_check_tables(db);
    // Also the stopped crawl has an end time, so finished_at alone doesn't tell that a crawl ended
    // whole.
    db.execute("INSERT INTO settings VALUES('finished_at', ?)", {std::string(m.started)});
    if (*m.stopped) db.execute("INSERT INTO settings VALUES('stopped', ?)", {m.stopped});
    db.execute(
        "INSERT INTO urls(url,kind,depth,state) VALUES('https://shop.test/','html',0,'fetched')");
    // The queued address gives the stopped crawl two addresses with one fetched, the "1 of 2 URLs"
    // in the expected sentence.
    if (*m.stopped)
      db.execute(
          "INSERT INTO urls(url,kind,depth,state) VALUES('https://shop.test/q','html',1,'queued')");
    // The same check is stored in all three crawls, so none can be passed over for a lack of
    // checks.
    db.execute(
        "INSERT INTO checks_run(check_id,title,acceptance,source,needs,findings) "
        "VALUES('IN-002','Title','x','src','html',1)");
    db.commit();
  }
  Context c;
  c.here = ZELTO_ENGINE_DIR "/app";
  c.runs = r.runs();
  c.data = r.data();
  const Json answer = call_tool(c, "checks_catalogue", Json::object());
  EXPECT_EQ(answer["crawl_id"], "shop.test-whole");
  // The crawls passed over are named from the newest back, each with its own reason.
  EXPECT_EQ(answer.value("passed_over", ""),
            "the newer crawl shop.test-watch covers only part of the site; the newer crawl "
            "shop.test-stopped stopped early at 1 of 2 URLs: this is the site's newest crawl "
            "that ended whole");
  // The search for a whole crawl applies only when no id is given.
  EXPECT_EQ(call_tool(c, "checks_catalogue", {{"crawl_id", "shop.test-stopped"}})["crawl_id"],
            "shop.test-stopped")
      << "a stopped crawl is read when it is named";
}

}  // namespace
}  // namespace zelto::mcp_test
