// The crawl diagnosis on run folders written for each case: the numbers of
// the answer, the access, JavaScript-only and too-few problems, the verdict,
// the failures, a read-only run and the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <map>

#include "core/errors.h"
#include "crawl/diagnose/diagnose.h"
#include "run_folder.h"

namespace zelto::diagnose {
namespace {
namespace fs = std::filesystem;
using testing::RunFolder;

// Enough fetched pages that no too-few problem appears.
void healthy_pages(RunFolder& run, int count = 20, const std::string& prefix = "http://s/p") {
  for (int i = 0; i < count; ++i) {
    // Starting at 100 keeps the numbers at three digits, so sorting by text and by number agree. A
    // page needs both rows: the url row makes it known and fetched, the response row makes it an
    // HTML page that was read.
    std::string url = prefix + std::to_string(100 + i);
    run.url(url, "fetched", "200");
    run.response(url, 200);
  }
}

// Has the three scripts of a script page but 100 words, above the limit of 80, so the script count
// alone must not mark it.
std::string long_page() {
  std::string page = "<html><body>";
  for (int i = 0; i < 100; ++i) page += "word ";
  return page + "<script></script><script></script><script></script></body></html>";
}

// The counterpart of long_page(): three scripts and a single word of visible text, which puts it
// on the JavaScript-only side of both limits.
std::string script_page() {
  return "<html><head><script src=a.js></script><script src=b.js></script>"
         "<script>app()</script></head><body><div id=root>Loading</div></body></html>";
}

// Keeps the order of the problem list, so comparing the result checks which problems came up and
// also their sequence.
std::vector<std::string> kinds(const Json& answer) {
  std::vector<std::string> out;
  for (const Json& p : answer["problems"]) out.push_back(p["kind"].get<std::string>());
  return out;
}

// Returns the first problem of that kind, or null. The pointer leads into the answer, so it is
// good while that Json lives; with a temporary answer it may be compared with nullptr in the same
// expression, but not kept.
const Json* problem(const Json& answer, const std::string& kind) {
  for (const Json& p : answer["problems"]) {
    if (p["kind"] == kind) return &p;
  }
  return nullptr;
}

TEST(DiagnoseNumbers, EmptyCrawlWithoutSettingsUsesTheDefaults) {
  RunFolder run;
  run.finish();
  Json a = diagnose(run.str());
  EXPECT_TRUE(a["site"].is_null());
  EXPECT_FALSE(a["finished"].get<bool>());
  const Json& n = a["numbers"];
  // Comparing the dumped text pins down the key order and the number format as well: the default
  // rate is written 3.0, not 3.
  EXPECT_EQ(dumps(n),
            R"({"urls_known": 0, "fetched": 0, "html_200": 0, "statuses": {}, )"
            R"("queued_not_fetched": 0, "rps": 3.0, "agent": "zeltobot", "rendering": "off"})");
  // Nothing read at all: too few, explained only by the missing ledger.
  EXPECT_EQ(kinds(a), std::vector<std::string>{"too_few"});
  EXPECT_EQ(a["verdict"], "problems");
}

TEST(DiagnoseNumbers, CountsStatesStatusesAndSettings) {
  RunFolder run;
  run.setting("start", "http://s/");
  run.setting("rps", "0.5");
  // The names are case-sensitive: "off" turns rendering off, but "Off" is read as some other mode,
  // so the answer below says "on".
  run.setting("render", "Off");
  run.setting("agent", "chrome");
  // Queued URLs count whether their reason is null or empty: 40 + 5 = 45. The 2 fetched ones bring
  // urls_known to 47, and rows in the responses table add nothing to it.
  for (int i = 0; i < 40; ++i) run.url("http://s/q" + std::to_string(i), "queued", std::nullopt);
  for (int i = 0; i < 5; ++i) run.url("http://s/e" + std::to_string(i), "queued", "");
  run.url("http://s/f1", "fetched", "200");
  run.url("http://s/f2", "fetched", "redirect");
  run.response("http://s/a", 404);
  // The content type is matched without regard to case, so this is the one HTML page read. The PDF
  // also answered 200, which is why statuses shows two of them while html_200 is 1.
  run.response("http://s/b", 200, "TEXT/HTML");
  run.response("http://s/c", 301);
  // A response without a status is not left out; it is counted under the name "None".
  run.response("http://s/d", std::nullopt);
  run.response("http://s/e", 200, "application/pdf");
  run.ledger("{}");
  run.finish();
  Json a = diagnose(run.str());
  EXPECT_EQ(a["site"], "http://s/");
  EXPECT_TRUE(a["finished"].get<bool>());
  const Json& n = a["numbers"];
  EXPECT_EQ(n["urls_known"], 47);
  EXPECT_EQ(n["fetched"], 2);
  EXPECT_EQ(n["html_200"], 1);
  EXPECT_EQ(dumps(n["statuses"]), R"({"200": 2, "301": 1, "404": 1, "None": 1})");
  EXPECT_EQ(n["queued_not_fetched"], 45);
  EXPECT_EQ(dumps(n["rps"]), "0.5");
  EXPECT_EQ(n["agent"], "chrome");
  EXPECT_EQ(n["rendering"], "on");
}

TEST(DiagnoseNumbers, RenderAndRpsSettings) {
  struct Case {
    const char* render;
    const char* rps;
    const char* rendering;
    const char* shown_rps;
  };
  // An empty rate falls back to 3.0, blanks around a number are ignored, and a whole number is
  // shown with a decimal. An empty render setting, "no" and "off" mean off, while "auto" counts as
  // on.
  for (const Case& c : std::array<Case, 4>{{{"no", "", "off", "3.0"},
                                            {"off", "2", "off", "2.0"},
                                            {"auto", "1.5", "on", "1.5"},
                                            {"", " 0.25 ", "off", "0.25"}}}) {
    RunFolder run;
    run.setting("render", c.render);
    run.setting("rps", c.rps);
    run.finish();
    Json n = diagnose(run.str())["numbers"];
    EXPECT_EQ(n["rendering"], c.rendering) << c.render;
    EXPECT_EQ(dumps(n["rps"]), c.shown_rps) << c.rps;
  }
}

TEST(DiagnoseFailures, EndWithTheErrorOfTheRead) {
  {
    // A folder with a ledger but no database. The read must fail, and it must not leave a new
    // empty crawl.sqlite behind, which opening a database for writing could do.
    zelto::testing::ScratchDir empty;
    std::ofstream(empty / "ledger.json") << "{}";
    EXPECT_THROW(diagnose(empty.str()), sql::DbError);
    EXPECT_FALSE(fs::exists(empty / "crawl.sqlite"));
  }
  {
    RunFolder run;
    // Unlike an empty rate, one that is not a number gets no default; the diagnosis ends with a
    // ParseError.
    run.setting("rps", "imported");
    run.finish();
    EXPECT_THROW(diagnose(run.str()), ParseError);
  }
  {
    RunFolder run;
    run.setting("crawl_options", "{not json");
    run.finish();
    EXPECT_THROW(diagnose(run.str()), ParseError);
  }
  {
    RunFolder run;
    run.ledger("{\"mode\": ");
    run.finish();
    EXPECT_THROW(diagnose(run.str()), ParseError);
  }
  {
    RunFolder run;
    // A missing responses table ends the diagnosis, whereas a run without ledger events is still
    // answered in a later test.
    run.db().execute("DROP TABLE responses");
    run.finish();
    EXPECT_THROW(diagnose(run.str()), sql::DbError);
  }
}

TEST(RunsOfSlowAnswers, LongestEarliestRun) {
  struct Case {
    std::vector<std::int64_t> seq;
    std::pair<std::int64_t, std::int64_t> want;
  };
  // The pair is the length of the longest run and the number of answers before it. 429 and 503
  // extend the same run, so the third row gives 4 after 4 answers. Of two runs of equal length the
  // earlier one wins: in the fourth row {3, 2}, not the later run at the end. 404 and 500 are no
  // slow answers, and without a run the pair is {0, 0}.
  const std::vector<Case> cases = {
      {{}, {0, 0}},
      {{200, 404, 500}, {0, 0}},
      {{200, 429, 429, 200, 503, 503, 503, 429, 200}, {4, 4}},
      {{200, 200, 429, 429, 429, 200, 200, 200, 200, 200, 503, 503, 503}, {3, 2}},
      {{429, 429, 200, 429}, {2, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(runs(c.seq), c.want);
}

TEST(AccessProblems, TwelveSlowAnswersInARowComeFirst) {
  RunFolder run;
  run.setting("stopped", "the site asked to slow down");
  // Three pages are few enough for a too-few problem to follow, which the end of this test needs.
  healthy_pages(run, 3);
  // The rising time stamps give the events their order, on which the run and the count of answers
  // before it depend.
  double ts = 1;
  // Five answers come before the run. Had the word "throttled" counted as an answer, the sentence
  // would say "after 6 answers"; had it been placed among the 429s and counted, it would have
  // split the run.
  for (int i = 0; i < 5; ++i) run.event(ts++, "fetched", "200");
  run.event(ts++, "fetched", "throttled");  // a word: neither an answer nor a break
  for (int i = 0; i < 12; ++i) {
    run.event(ts++, "fetched", "429");
    // The two tables serve different numbers: the events give the longest run, and the responses
    // give the total of 429 answers in the evidence.
    run.response("http://s/slow" + std::to_string(i), 429);
  }
  run.event(ts++, "fetched", "200");
  run.event(ts++, "queued", "429");  // another state: not an answer
  run.finish();
  Json a = diagnose(run.str());
  ASSERT_FALSE(a["problems"].empty());
  const Json& p = a["problems"][0];
  EXPECT_EQ(p["kind"], "rate_limited");
  EXPECT_EQ(p["evidence"]["longest_run"], 12);
  EXPECT_EQ(p["what"],
            "The site answered 12 requests with 429 or 503 (too many requests, or busy); the "
            "longest run was 12 in a row, after 5 answers");
  EXPECT_EQ(
      dumps(p["evidence"]),
      R"({"429": 12, "503": 0, "longest_run": 12, "stopped": "the site asked to slow down"})");
  // No rate was set, so the advice starts from the default 3.0 and halves it.
  EXPECT_EQ(dumps(p["change"][0]["from"]), "3.0");
  EXPECT_EQ(dumps(p["change"][0]["to"]), "1.5");
  // It is also a cause of the too-few problem that follows.
  const Json* few = problem(a, "too_few");
  ASSERT_NE(few, nullptr);
  EXPECT_EQ((*few)["change"].back()["why"], "the rate limited problem above kept pages out");
}

TEST(AccessProblems, HalvedRateAndRunWithoutLedgerEvents) {
  // The rate is halved and rounded to one decimal, but not below 0.5. Exact ties go to the even
  // digit: 1.25 gives 1.2 and 0.75 gives 0.8. The other halves follow their binary value: 1.45 is
  // held slightly too small and gives 1.4, while 0.65 is held slightly too large and gives 0.7.
  const std::vector<std::pair<const char*, const char*>> rates = {
      {"3", "1.5"},   {"2.5", "1.2"}, {"1.5", "0.8"}, {"2.9", "1.4"},
      {"1.3", "0.7"}, {"1.1", "0.6"}, {"1", "0.5"},   {"0.5", "0.5"}};
  for (const auto& [rps, to] : rates) {
    RunFolder run;
    run.setting("rps", rps);
    // Without the events no run can be worked out, so longest_run is 0 and the sentence leaves out
    // the part about the run. The total still comes from the responses.
    run.drop_ledger_events();
    healthy_pages(run);
    // 1234 answers, so that the thousands separator in the sentence is covered.
    for (int i = 0; i < 1234; ++i) run.response("http://s/s" + std::to_string(i), 503);
    run.finish();
    Json a = diagnose(run.str());
    const Json* p = problem(a, "rate_limited");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(dumps((*p)["change"][0]["to"]), to) << rps;
    EXPECT_EQ((*p)["what"],
              "The site answered 1,234 requests with 429 or 503 (too many requests, or busy)");
    EXPECT_EQ((*p)["evidence"]["longest_run"], 0);
  }
}

TEST(AccessProblems, ForbiddenThreshold) {
  struct Case {
    int fetched, html200, f403;
    bool added;
    const char* ending;
  };
  // With pages read, 403 has to reach a fifth of the fetched URLs: 19 of 100 is under it, 20 is on
  // it. Once no HTML page was read, a single 403 is enough, even with 0 fetched URLs, where a
  // plain share would divide by zero.
  const std::vector<Case> cases = {
      {100, 50, 19, false, ""},
      {100, 50, 20, true, "zeltobot"},
      {100, 0, 1, true, "zeltobot: no HTML page was read"},
      {0, 0, 1, true, "zeltobot: no HTML page was read"},
  };
  for (const Case& c : cases) {
    RunFolder run;
    for (int i = 0; i < c.fetched; ++i) run.url("http://s/f" + std::to_string(i), "fetched", "x");
    for (int i = 0; i < c.html200; ++i) run.response("http://s/h" + std::to_string(i), 200);
    for (int i = 0; i < c.f403; ++i) run.response("http://s/x" + std::to_string(i), 403);
    run.finish();
    Json a = diagnose(run.str());
    const Json* p = problem(a, "forbidden");
    ASSERT_EQ(p != nullptr, c.added) << c.f403 << " of " << c.fetched;
    if (!p) continue;
    std::string what = (*p)["what"];
    EXPECT_EQ(what, std::to_string(c.f403) + " of " + std::to_string(c.fetched) +
                        " requests got 403 Forbidden with the user agent " + c.ending);
  }
}

TEST(AccessProblems, RobotsThreshold) {
  struct Case {
    int total, rob;
    bool start_blocked, added;
  };
  // Two conditions have to hold together: at least 10 URLs and at least a tenth of those known. 9
  // of 50 is 18 percent but fewer than 10, and 99 of 1000 is just under a tenth. A blocked start
  // URL needs neither; one is enough.
  const std::vector<Case> cases = {
      {50, 9, false, false},    {50, 10, false, true}, {1000, 99, false, false},
      {1000, 100, false, true}, {50, 1, true, true},
  };
  for (const Case& c : cases) {
    RunFolder run;
    run.setting("start", "http://s/r0");
    run.setting("robots_url", "http://s/robots.txt");
    healthy_pages(run);
    for (int i = 0; i < c.rob; ++i) {
      // The start URL is r0. Counting from 0 blocks it, and counting from 1 leaves it out of the
      // blocked URLs.
      std::string url = "http://s/r" + std::to_string(c.start_blocked ? i : i + 1);
      run.url(url, "skipped", "robots");
    }
    // Fills up to the wanted total: 20 healthy pages and the blocked URLs are known already, so
    // the loop starts behind them. The filler has another skip reason and does not count as
    // disallowed.
    for (int i = 20 + c.rob; i < c.total; ++i)
      run.url("http://s/o" + std::to_string(i), "skipped", "x");
    run.finish();
    Json a = diagnose(run.str());
    const Json* p = problem(a, "robots");
    ASSERT_EQ(p != nullptr, c.added) << c.rob << " of " << c.total;
    if (!p) continue;
    EXPECT_EQ((*p)["what"], "robots.txt disallowed " + std::to_string(c.rob) +
                                " URLs for zeltobot" +
                                (c.start_blocked ? "; the start URL is one of them" : ""));
    // No robots_status was set, so the evidence shows null and keeps the key.
    EXPECT_EQ(dumps((*p)["evidence"]),
              R"({"disallowed": )" + std::to_string(c.rob) +
                  R"(, "robots_url": "http://s/robots.txt", "robots_status": null})");
  }
}

// robots.txt that shuts the crawler out before it stores a URL is named:
// the crawl's access record says so, where no URL was skipped.
TEST(AccessProblems, ARobotsRefusalOfTheWholeSiteIsNamed) {
  RunFolder run;
  run.setting("start", "http://s/");
  run.setting("robots_url", "http://s/robots.txt");
  run.setting("robots_status", "200");
  // With no skipped URL in the run, the code in this record is all that points to robots. The
  // sentence then speaks of the start URL, not of a number of disallowed URLs.
  run.setting("access", R"({"code": "robots", "status": null})");
  run.ledger(R"({"mode": "full", "html_200": 0})");
  run.finish();
  Json a = diagnose(run.str());
  const Json* p = problem(a, "robots");
  ASSERT_NE(p, nullptr) << a.dump();
  EXPECT_EQ((*p)["what"],
            "robots.txt disallows the start URL for zeltobot, so the crawl read no "
            "page");
  EXPECT_EQ((*p)["change"][0]["setting"], "robots");
}

// A site that never answered is told as such: its address and port, and
// no advice on scope that could not have helped.
TEST(AccessProblems, ASiteThatNeverAnswered) {
  // The raw strings need the extra delimiter j because the text itself contains a closing
  // parenthesis followed by a quote, which would end a plain raw string early.
  const std::string refused =
      R"j({"code": "unreachable", "evidence": "robots.txt: no response (the connection failed)"})j";
  const std::string cut =
      "unavailable: ReadError: The site answered http://127.0.0.1:9/robots.txt with status 200, "
      "but its body was cut short: the connection closed after 14 of the 1,014 bytes its "
      "Content-Length announced. The page was not read. (answered but never read whole in 3 "
      "tries; unreachable: everything disallowed, RFC 9309 2.3.1.4)";
  // The first row quotes the evidence of the access record; without a record, as in the second,
  // the robots_status text is quoted. One sign of life cancels the problem: a stored response, a
  // 404 for robots.txt, or a robots text saying that status 200 arrived. That last row starts with
  // "failed:" like the others, so the status alone cannot decide it.
  struct Case {
    std::string access, robots_status;
    int answers;
    std::string what;  // the no_answer sentence, or "" when there is none
    // The default lets rows without a robots text leave the field out. Empty texts are then not
    // written as settings, so the run looks as if they had never been recorded.
    std::string robots_txt = "";
  } cases[] = {
      {refused, "failed: ConnectError", 0,
       "Nothing answered at 127.0.0.1:9: not one request got a response (robots.txt: no response "
       "(the connection failed))"},
      {"", "failed: Timeout", 0,
       "Nothing answered at 127.0.0.1:9: not one request got a response (robots.txt: failed: "
       "Timeout)"},
      {"", "failed: ConnectError", 2, ""},    // pages answered, robots.txt alone did not
      {"", "404", 0, ""},                     // robots.txt answered
      {"", "failed: ReadError", 0, "", cut},  // answered, and cut short
  };
  for (const Case& c : cases) {
    RunFolder run;
    run.setting("start", "http://127.0.0.1:9/");
    if (!c.access.empty()) run.setting("access", c.access);
    run.setting("robots_status", c.robots_status);
    if (!c.robots_txt.empty()) run.setting("robots_txt", c.robots_txt);
    for (int i = 0; i < c.answers; ++i)
      run.response("http://127.0.0.1:9/p" + std::to_string(i), 200);
    run.ledger(R"({"mode": "full", "html_200": 0})");
    run.finish();
    Json a = diagnose(run.str());
    const Json* p = problem(a, "no_answer");
    ASSERT_EQ(p != nullptr, !c.what.empty()) << c.robots_status << " " << c.answers;
    if (!p) continue;
    EXPECT_EQ((*p)["what"], c.what);
    EXPECT_EQ((*p)["evidence"]["address"], "127.0.0.1:9");
    EXPECT_EQ((*p)["change"][0]["setting"], "start URL");
    // No HTML page was read, so the too-few problem must exist and can be dereferenced. A full
    // crawl with this ledger would otherwise be advised to take URLs from the sitemaps, which
    // cannot help when the site does not answer.
    const Json& causes = (*problem(a, "too_few"))["change"];
    EXPECT_EQ(dumps(causes).find("from_sitemaps"), std::string::npos) << dumps(causes);
    EXPECT_NE(dumps(causes).find("nothing answered"), std::string::npos) << dumps(causes);
  }
}

TEST(JavascriptProblem, ShareOfScriptOnlyPages) {
  struct Case {
    int pages, script_only;
    bool added;
  };
  // The rows close in on the share that matters: 3 of 10 raises the problem, while 2 of 7, about
  // 29 percent, does not. Small samples follow the same share, so 1 of 3 is enough and 1 of 4 is
  // not.
  for (const Case& c : std::vector<Case>{{10, 3, true},
                                         {10, 2, false},
                                         {3, 1, true},
                                         {4, 1, false},
                                         {4, 2, true},
                                         {7, 2, false}}) {
    RunFolder run;
    for (int i = 0; i < c.pages; ++i) {
      std::string url = "http://s/p" + std::to_string(10 + i);
      run.url(url, "fetched", "200");
      run.response(url, 200, "text/html", i < c.script_only ? script_page() : long_page());
    }
    // This page counts as read HTML but has no stored body to judge. It must not enter pages_read,
    // which is compared with c.pages below.
    run.response("http://s/nobody", 200, "text/html");  // no body hash: not sampled
    run.finish();
    Json a = diagnose(run.str());
    const Json* p = problem(a, "javascript");
    ASSERT_EQ(p != nullptr, c.added) << c.script_only << " of " << c.pages;
    if (!p) continue;
    EXPECT_EQ((*p)["evidence"]["pages_read"], c.pages);
    EXPECT_EQ((*p)["evidence"]["javascript_only"], c.script_only);
    EXPECT_EQ((*p)["what"], std::to_string(c.script_only) + " of " + std::to_string(c.pages) +
                                " HTML pages read have their text only after JavaScript runs "
                                "(under 80 words, 3 scripts or more), and rendering was off");
  }
}

TEST(JavascriptProblem, ExamplesSampleAndRendering) {
  RunFolder run;
  for (int i = 0; i < 8; ++i) {
    run.response("http://s/j" + std::to_string(i), 200, "text/html", script_page());
  }
  run.finish();
  Json a = diagnose(run.str());
  const Json* p = problem(a, "javascript");
  ASSERT_NE(p, nullptr);
  // The examples stop at five, in URL order, while javascript_only still counts the eight pages.
  EXPECT_EQ(dumps((*p)["evidence"]["examples"]),
            R"(["http://s/j0", "http://s/j1", "http://s/j2", "http://s/j3", "http://s/j4"])");
  EXPECT_EQ((*p)["evidence"]["javascript_only"], 8);
  // The second argument limits how many pages are sampled, here to 2 of the 8.
  EXPECT_EQ(diagnose(run.str(), 2)["problems"][0]["evidence"]["pages_read"], 2);
  // A body the store does not hold is skipped.
  fs::remove(run.path() / "bodies.index");
  EXPECT_EQ(problem(diagnose(run.str()), "javascript"), nullptr);
}

TEST(JavascriptProblem, RenderedCrawlIsNotSampled) {
  RunFolder run;
  // The same eight pages raise the problem in the test above. The render setting alone takes it
  // away, since their text was read after the scripts had run.
  run.setting("render", "all");
  for (int i = 0; i < 8; ++i) {
    run.response("http://s/j" + std::to_string(i), 200, "text/html", script_page());
  }
  run.finish();
  // Overwritten after finish(), so the index can no longer lead to a body. The diagnosis has to
  // come to its answer without one.
  std::ofstream(run.path() / "bodies.index") << "not an index line\n";
  EXPECT_EQ(problem(diagnose(run.str()), "javascript"), nullptr);
}

TEST(TooFewProblem, CausesAndSentence) {
  struct Case {
    const char* name;
    int html200, never;
    const char* ledger;  // nullptr: no ledger.json
    std::map<std::string, std::string> settings;
    std::string what;    // empty: no too-few problem
    std::string causes;  // the settings of the change list, in order
  };
  // The problem needs one of three things: 5 pages or fewer, more URLs never requested than pages
  // read (7 against 6), or sitemaps that list more than twice the pages read (250 against 100, but
  // not 20 against 10). Advice to use the sitemaps is given when they list more than was read or
  // their size is unknown, and not if the crawl used them already. "None" stands for a cause with
  // no setting to change.
  const std::vector<Case> cases = {
      {"five pages, nothing to blame",
       5,
       0,
       R"({"mode": "full"})",
       {},
       "5 HTML pages were read",
       "from_sitemaps"},
      {"six pages are enough",
       6,
       0,
       nullptr,
       {{"capped", "the page limit"},
        {"stopped", "by the user at 10:00"},
        {"crawl_options", R"({"include": ["/a"]})"}},
       "",
       ""},
      {"more never requested than read",
       6,
       7,
       "{}",
       {},
       "6 HTML pages were read, 7 URLs found were never requested",
       "None"},
      {"sitemaps list more than twice",
       100,
       0,
       R"({"sitemap_urls": 250})",
       {},
       "100 HTML pages were read, the sitemaps list 250",
       "from_sitemaps"},
      {"half the sitemaps is enough", 10, 0, R"({"sitemap_urls": 20})", {}, "", ""},
      {"every scope cause in order",
       2,
       0,
       R"({"mode": "sample"})",
       {{"capped", "stopped at 2 pages"},
        {"stopped", "by the user"},
        {"crawl_options",
         R"({"include": ["/a", "/b"], "max_depth": 3, "exclude": ["1","2","3","4","5","6","7"]})"}},
       "2 HTML pages were read",
       "max_urls sample include max_depth None exclude"},
      {"a stop by the site is no cause",
       1,
       0,
       nullptr,
       {{"stopped", "by the site: 503"}},
       "1 HTML page was read",
       "None"},
      // A one-page site crawled whole: its sitemap lists no more than was
      // read, so crawling the sitemaps' URLs is no advice.
      {"a small site crawled whole",
       1,
       0,
       R"({"mode": "full", "sitemap_urls": 1})",
       {},
       "1 HTML page was read, the sitemaps list 1",
       "None"},
      {"a site without sitemaps crawled whole",
       3,
       0,
       R"({"mode": "full", "sitemap_urls": 0})",
       {},
       "3 HTML pages were read",
       "None"},
      {"the sitemaps' URLs were crawled already",
       4,
       1,
       R"({"mode": "full", "sitemap_urls": 40})",
       {{"crawl_options", R"({"from_sitemaps": true})"}},
       "4 HTML pages were read, 1 URL found was never requested, the sitemaps list 40",
       "None"},
  };
  for (const Case& c : cases) {
    RunFolder run;
    // A map hands its entries over sorted by key, so the order of causes expected below cannot
    // come from the order in which a row lists its settings.
    for (const auto& [k, v] : c.settings) run.setting(k, v);
    for (int i = 0; i < c.html200; ++i) {
      std::string url = "http://s/p" + std::to_string(1000 + i);
      run.url(url, "fetched", "200");
      run.response(url, 200);
    }
    for (int i = 0; i < c.never; ++i)
      run.url("http://s/n" + std::to_string(i), "queued", std::nullopt);
    // A null pointer leaves the folder without a ledger, which differs from "{}", a ledger that
    // exists but says nothing.
    if (c.ledger) run.ledger(c.ledger);
    run.finish();
    Json a = diagnose(run.str());
    const Json* p = problem(a, "too_few");
    ASSERT_EQ(p != nullptr, !c.what.empty()) << c.name;
    if (!p) {
      // A stop recorded makes the crawl cut short: its verdict is never
      // "nothing went wrong", though it read enough pages.
      const bool stopped = c.settings.contains("stopped");
      // With six pages read, a recorded stop still counts as a problem of its own kind, cut_short,
      // and therefore decides the verdict.
      EXPECT_EQ(a["verdict"], stopped ? "problems" : "nothing went wrong") << c.name;
      EXPECT_EQ(problem(a, "cut_short") != nullptr, stopped) << c.name;
      continue;
    }
    EXPECT_EQ((*p)["what"], c.what) << c.name;
    std::string settings;
    for (const Json& cause : (*p)["change"]) {
      if (!settings.empty()) settings += " ";
      // A cause may have a null setting, and get<std::string>() would throw on it, so it is
      // replaced by the word used in the table.
      settings += cause["setting"].is_null() ? "None" : cause["setting"].get<std::string>();
    }
    EXPECT_EQ(settings, c.causes) << c.name;
    EXPECT_EQ(a["verdict"], "problems");
    if (std::string(c.name) == "every scope cause in order") {
      // The indexes follow the causes of that row: max_urls 0, sample 1, include 2, max_depth 3,
      // the user's stop 4, exclude 5. The last one counts all 7 patterns but lists the first five.
      EXPECT_EQ((*p)["change"][2]["why"], "only URLs matching /a, /b are crawled");
      EXPECT_EQ((*p)["change"][3]["why"], "3 clicks from the start URL at most");
      EXPECT_EQ((*p)["change"][4]["why"], "the crawl was stopped by the user");
      EXPECT_EQ((*p)["change"][5]["why"], "7 exclude patterns left URLs out: 1, 2, 3, 4, 5");
    }
  }
}

TEST(TooFewProblem, EarlierProblemsBecomeCauses) {
  // One run that raises three problems at once: a skipped start URL, a single 429, and one page
  // whose text needs scripts, which is the whole sample.
  RunFolder run;
  run.setting("start", "http://s/");
  run.url("http://s/", "skipped", "robots");
  run.response("http://s/a", 429);
  run.response("http://s/b", 200, "text/html", script_page());
  run.ledger(R"({"mode": "full"})");
  run.finish();
  Json a = diagnose(run.str());
  EXPECT_EQ(kinds(a),
            (std::vector<std::string>{"rate_limited", "robots", "javascript", "too_few"}));
  const Json& causes = (*problem(a, "too_few"))["change"];
  // Each earlier problem hands over one cause with its own setting, in the order of the problem
  // list. The sitemap advice that this ledger would otherwise bring is left out. The 1.5 is half
  // the default rate.
  ASSERT_EQ(causes.size(), 3u);
  EXPECT_EQ(
      dumps(causes[0]),
      R"({"setting": "rps", "why": "the rate limited problem above kept pages out", "to": 1.5})");
  EXPECT_EQ(
      dumps(causes[1]),
      R"({"setting": "robots", "why": "the robots problem above kept pages out", "to": "draft"})");
  EXPECT_EQ(causes[2]["setting"], "render");
}

TEST(Healthy, NothingWentWrong) {
  RunFolder run;
  healthy_pages(run, 30);
  // 40 listed against 30 read is less than twice, so the sitemaps raise no doubt.
  run.ledger(R"({"mode": "full", "sitemap_urls": 40})");
  run.finish();
  Json a = diagnose(run.str());
  EXPECT_TRUE(a["problems"].empty());
  EXPECT_EQ(a["verdict"], "nothing went wrong");
}

// Records nanosecond times by bare file name, so two files of the same name in different
// subfolders would share one entry. The entry "." is the folder itself: its time moves when a file
// is created or removed in it, which shows even a temporary file that is gone again.
std::map<std::string, std::int64_t> modification_times(const fs::path& folder) {
  std::map<std::string, std::int64_t> times;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat st {};
    ::stat(entry.path().c_str(), &st);
    times[entry.path().filename().string()] = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  }
  struct stat st {};
  ::stat(folder.c_str(), &st);
  times["."] = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  return times;
}

// Runs the command through the shell and collects its standard output until the end. pclose()
// waits for the process and gives its exit status, so a failing command fails the test even if it
// printed something.
std::string run_command(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

TEST(ReadOnly, ReadOnlyFolderIsDiagnosedAndLeftUnchanged) {
  RunFolder run;
  // The bytes C3 A9 are é in UTF-8. The letter t may follow directly because it is no hexadecimal
  // digit and so ends the escape.
  run.setting("start", "http://s/\xC3\xA9t\xC3\xA9");
  for (int i = 0; i < 10; ++i) {
    std::string url = "http://s/p" + std::to_string(10 + i);
    run.url(url, "fetched", "200");
    // Three of ten pages need scripts, exactly the share that raises the problem, and ten pages
    // are enough to keep too_few away.
    run.response(url, 200, "text/html", i < 3 ? script_page() : long_page());
  }
  run.ledger(R"({"mode": "full"})");
  run.finish();
  // Taken before the chmod, which is harmless: changing permissions does not touch the
  // modification time. Run as root, the permissions would not stop a write, and the comparison of
  // times still would show it.
  auto before = modification_times(run.path());
  ASSERT_EQ(std::system(("chmod -R a-w '" + run.str() + "'").c_str()), 0);
  std::string text = run_command("'" + std::string(ZELTO_ENGINE_DIR) +
                                 "/app/bridge' -m zelto_diagnose '" + run.str() + "'");
  // Write permission comes back before the checks, since files cannot be removed from a folder
  // that is read-only for an ordinary user.
  std::system(("chmod -R u+w '" + run.str() + "'").c_str());
  EXPECT_EQ(modification_times(run.path()), before);
  Json a = loads(text);
  EXPECT_EQ(kinds(a), std::vector<std::string>{"javascript"});
  // The command prints indented JSON, one blank per level, with non-ASCII characters escaped. The
  // surrounding checks look for commas and line breaks too, so they hold the layout and not just
  // the values.
  EXPECT_NE(text.find("\"site\": \"http://s/\\u00e9t\\u00e9\",\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Speed and rendering \\u203a Rendering"), std::string::npos);
  EXPECT_NE(text.find("\n \"problems\": [\n  {\n   \"kind\": \"javascript\",\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\"examples\": [\n     \"http://s/p10\",\n"), std::string::npos) << text;
}

TEST(CommandLine, FailsWithoutOutput) {
  zelto::testing::ScratchDir empty;
  std::string bridge = "'" + std::string(ZELTO_ENGINE_DIR) + "/app/bridge' -m zelto_diagnose";
  // Once without an argument and once with a folder that holds no database. Either way a caller
  // must get a non-zero exit status and an empty standard output, not half an answer. The error
  // stream is discarded, so messages there are allowed.
  for (const std::string& args : {std::string(), " '" + empty.str() + "'"}) {
    FILE* pipe = ::popen((bridge + args + " 2>/dev/null").c_str(), "r");
    std::array<char, 256> buffer{};
    EXPECT_EQ(std::fread(buffer.data(), 1, buffer.size(), pipe), 0u);
    EXPECT_NE(::pclose(pipe), 0);
  }
}

}  // namespace
}  // namespace zelto::diagnose
