// A connected source that fails for some pages leaves its checks judged in
// part, through the real engine host and the services' loopback stand-ins:
// URL Inspection refused for half the pages after a crawl whose inspections
// flagged some of them. The checks that read the inspections resolve
// nothing on the pages left uninspected (the comparison the window shows),
// and every door names them as judged in part with the source's part: the
// crawl's entry, `zelto sites`, MCP's diagnosis, the window's Overview, the
// PDF report and the All flags workbook.
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "client_doors.h"
#include "connected_crawl.h"
#include "job_records.h"

namespace zelto::testing {
namespace {

using Json = nlohmann::json;

// The checks of URL Inspection's verdicts that flag the pages Google left
// out (and chose another canonical for).
const char* const FLAGGING[] = {"OR-007", "OR-016", "OR-025"};
// The pages Google did not index; in the second crawl, their inspection
// and that of as many others are refused.
const char* const LEFT_OUT[] = {"/p1", "/p3", "/p5"};
const char* const REFUSED[] = {"/p1", "/p3", "/p5", "/p7", "/p9", "/p11", "/"};

class JudgedInPart : public ConnectedCrawlTest {
 protected:
  void SetUp() override {
    ConnectedCrawlTest::SetUp();
    engine.env()["ZELTO_LIGHTHOUSE"] = "off";
    engine.env()["ZELTO_BACKOFF_PERCENT"] = "1";
    // The window's photographs, kept where ZELTO_SHOTS_KEEP names.
    if (const char* keep = std::getenv("ZELTO_SHOTS_KEEP")) engine.env()["ZELTO_UI_SHOTS"] = keep;
  }

  void crawl() {
    Answer a = engine.start({"crawl", server.url("/"), "--rps=100"})->finish(600s);
    ASSERT_EQ(a.status, 0) << a.err << a.out;
    run = result_of(a.out)["run"].get<std::string>();
  }

  // The site crawled with Search Console connected and every page
  // inspected, Google leaving out the pages of left_out.
  void crawl_inspected(const Json& left_out) {
    sources.gsc_more = {{"inspect_status", left_out}};
    sources.connect(engine, server);
    crawl();
  }

  // URL Inspection's verdicts of the pages Google left out (LEFT_OUT).
  Json left_out_of_google() {
    Json out = Json::object();
    for (const char* p : LEFT_OUT)
      out[server.url(p)] = {{"verdict", "NEUTRAL"},
                            {"coverageState", "Crawled - currently not indexed"},
                            {"googleCanonical", server.url("/")}};
    return out;
  }

  Json failed(const std::string& word) {
    for (const Json& s : entry().value("sources_failed", Json::array()))
      if (s.value("source", std::string()) == word) return s;
    return Json();
  }

  Json diff(const std::string& now, const std::string& before) {
    Answer d = engine.run({"issuediff", "get", now + "\t" + before});
    EXPECT_EQ(d.status, 0) << d.err;
    return Json::parse(d.out, nullptr, false);
  }
};

// Every door names the failed source `name` with the checks it left judged
// in part, `ids` among them (the terminal's list of sites, the source).
void expect_in_part_named(Engine& engine, const std::string& run, const std::string& name,
                          const std::vector<std::string>& ids) {
  auto names_all = [&](const std::string& text) {
    if (!has(text, name + " failed: ") || !has(text, " judged in part")) return false;
    for (const std::string& id : ids)
      if (!has(text, id)) return false;
    return true;
  };
  // The terminal's list of sites names the source, its words the checks.
  const std::string sites = zelto_said(engine, {"sites"});
  EXPECT_TRUE(has(sites, "could not read " + name)) << sites;
  const Json d = mcp_tool(engine, "diagnose_crawl", {{"crawl_id", run}});
  bool diagnosed = false;
  for (const Json& p : d.value("problems", Json::array()))
    diagnosed = diagnosed || (p["kind"] == "source_failed" && names_all(p.value("what", "")));
  EXPECT_TRUE(diagnosed) << d.dump(1);
  const Json window = overview_of(engine, run);
  bool listed = false;
  for (const Json& li : window.value("failed", Json::array()))
    listed = listed || names_all(li.get<std::string>());
  EXPECT_TRUE(listed) << window.value("studio", std::string());
  const std::string pdf = pdf_text_of(engine, engine.runs() / run);
  EXPECT_TRUE(names_all(pdf)) << pdf;
  bool noted = false;
  for (const std::string& n : summary_notes(workbook_of(engine, engine.runs() / run)))
    noted = noted || (n.starts_with("Data source failed: ") && names_all(n));
  EXPECT_TRUE(noted) << name;
}

TEST_F(JudgedInPart, UrlInspectionRefusedForHalfThePagesResolvesNothingAndIsNamedInPart) {
  Json left_out = left_out_of_google();
  crawl_inspected(left_out);
  if (HasFatalFailure()) return;
  const std::string first = run;
  for (const char* id : FLAGGING) ASSERT_GT(findings(id), 0) << id;

  Json refused = Json::object();
  for (const char* p : REFUSED) refused[server.url(p)] = 401;
  sources.gsc_more = {{"inspect_status", left_out}, {"inspect_fail", refused}};
  sources.start_google(engine, server);
  crawl();
  if (HasFatalFailure()) return;
  const std::string second = run;

  // The pages left uninspected say nothing of their verdicts.
  const Json d = diff(second, first);
  ASSERT_EQ(d["known"], true) << d.dump();
  const std::set<std::string> fixed = check_ids(d["fixed"]);
  for (const char* id : FLAGGING) EXPECT_FALSE(fixed.count(id)) << id << " " << d.dump();
  EXPECT_EQ(check_ids(d["new"]), std::set<std::string>{}) << d.dump();

  // The crawl data Compare Crawls reads holds the pages each check read.
  Answer data = engine.run({"crawl-data", second});
  ASSERT_EQ(data.status, 0) << data.err;
  const Json unread = Json::parse(data.out, nullptr, false).value("unread", Json());
  ASSERT_EQ(unread.value("kept", false), true) << unread.dump();
  bool uninspected = false;
  for (const Json& row : unread.value("rows", Json::array()))
    uninspected = uninspected || (row[0] == "OR-007" && row[1] == "" && row[2] == "gsc.inspection");
  EXPECT_TRUE(uninspected) << unread.dump();

  // The source's failure names the checks it left judged in part.
  const Json gsc = failed("gsc");
  ASSERT_TRUE(gsc.is_object()) << entry().dump(1);
  const Json in_part = gsc.value("in_part", Json::array());
  const std::set<std::string> parted(in_part.begin(), in_part.end());
  for (const char* id : FLAGGING) EXPECT_TRUE(parted.count(id)) << id << " " << gsc.dump();
  expect_in_part_named(engine, second, "Google Search Console",
                       {FLAGGING[0], FLAGGING[1], FLAGGING[2]});
}

// The All flags workbook's Summary row of the check `id`, as read back.
Json summary_row(const Json& wb, const std::string& id) {
  for (const Json& row : wb["tabs"]["Summary"]["rows"])
    if (row.is_array() && row.size() > 11 && row[11] == id) return row;
  return Json();
}

// The Summary's notes under its table: every text of a row after the last
// check's.
std::vector<std::string> notes_below(const Json& wb) {
  std::vector<std::string> out;
  bool table = false;
  for (const Json& row : wb["tabs"]["Summary"]["rows"]) {
    if (!row.is_array() || row.empty()) continue;
    if (row[0] == "Category") table = true;
    if (table && row[0].is_string() && (row.size() < 2 || row[1].is_null()))
      out.push_back(row[0].get<std::string>());
  }
  return out;
}

// The site crawled with every page inspected and three left out of Google,
// then with URL Inspection refused for six of its thirteen pages (none of
// them a page Google left out) and one more page left out: the workbook's
// coverage Change of the checks that read the inspections is measured on
// the seven pages both crawls inspected, 4 of 7 against 3 of 7, and a note
// under the table says so. Before, it set 4 of 7 against 3 of 13 and read
// +34.1%.
TEST_F(JudgedInPart, TheWorkbooksCoverageChangeStandsOnThePagesBothCrawlsInspected) {
  Json left_out = left_out_of_google();
  crawl_inspected(left_out);
  if (HasFatalFailure()) return;
  const std::string first = run;

  Json refused = Json::object();
  for (const char* p : {"/", "/p0", "/p2", "/p4", "/p6", "/p8"}) refused[server.url(p)] = 401;
  left_out[server.url("/p7")] = left_out[server.url(LEFT_OUT[0])];
  sources.gsc_more = {{"inspect_status", left_out}, {"inspect_fail", refused}};
  sources.start_google(engine, server);
  crawl();
  if (HasFatalFailure()) return;

  const Json wb = workbook_of(engine, engine.runs() / run);
  const std::vector<std::string> notes = notes_below(wb);
  const bool compared = std::any_of(notes.begin(), notes.end(), [&](const std::string& n) {
    return n.ends_with("compared with " + first);
  });
  ASSERT_TRUE(compared) << wb["tabs"]["Summary"]["rows"].dump();
  for (const char* id : FLAGGING) {
    const Json row = summary_row(wb, id);
    ASSERT_TRUE(row.is_array()) << id << " " << wb["tabs"]["Summary"]["rows"].dump();
    // Coverage, URLs, Previous URLs, Previous coverage, Change, Pages checked.
    EXPECT_NEAR(row[2].get<double>(), 4.0 / 7, 1e-9) << row.dump();
    EXPECT_EQ(row[3], 4) << row.dump();
    EXPECT_EQ(row[4], 3) << row.dump();
    EXPECT_NEAR(row[5].get<double>(), 3.0 / 13, 1e-9) << row.dump();
    ASSERT_TRUE(row[6].is_number()) << row.dump();
    EXPECT_NEAR(row[6].get<double>(), 1.0 / 7, 1e-9) << id << " " << row.dump();
    EXPECT_EQ(row[8], 7) << row.dump();
  }
  const bool said = std::any_of(notes.begin(), notes.end(), [](const std::string& n) {
    return n.starts_with("Change is measured on the pages both crawls' checks read: for ") &&
           n.ends_with(
               " Change leaves those pages out and differs from Coverage less Previous "
               "coverage.");
  });
  EXPECT_TRUE(said) << Json(notes).dump(1);
}

// Analytics 4's report of the landing pages AI assistants referred visitors
// to refused (the second report asked) while the organic ones answer: the
// check that compares the two judges no page, so nothing of it resolves,
// and the failure names it.
TEST_F(JudgedInPart, AnalyticsAiReportRefusedLeavesItsCheckUnjudged) {
  sources.connect(engine, server, 0,
                  Json::array({{{"method", "POST"},
                                {"path", "/v1beta/"},
                                {"nth", 2},
                                {"status", 403},
                                {"reason", "forbidden"}}}));
  crawl();
  if (HasFatalFailure()) return;
  sql::Db d = db();
  auto state = d.query_one("SELECT state FROM checks_run WHERE check_id='TE-028'");
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ((*state)[0].as_text(), "cant");
  const Json ga4 = failed("ga4");
  ASSERT_TRUE(ga4.is_object()) << entry().dump(1);
  const Json left = ga4.value("checks", Json::array());
  EXPECT_NE(std::find(left.begin(), left.end(), "TE-028"), left.end()) << ga4.dump();
}

// The shop crawled twice with every source answering, then once more with
// every part of every source failing (Google's services and Bing refusing
// every call): nothing is new or resolved, in the comparison, the gate or
// the Overview.
TEST_F(JudgedInPart, EverySourceFailingChangesNothing) {
  sources.connect(engine, server);
  crawl();
  if (HasFatalFailure()) return;
  const std::string first = run;
  crawl();
  if (HasFatalFailure()) return;
  const std::string second = run;
  sources.start_google(engine, server, 0,
                       Json::array({{{"method", "POST"},
                                     {"every", true},
                                     {"path", "/"},
                                     {"status", 401},
                                     {"reason", "authError"}},
                                    {{"method", "GET"},
                                     {"every", true},
                                     {"path", "/"},
                                     {"status", 401},
                                     {"reason", "authError"}}}));
  sources.bing.fail = testkit::ModelReply::json(R"({"Message": "down"})", 500);
  crawl();
  if (HasFatalFailure()) return;
  const std::string failing = run;
  for (const auto& [now, before] :
       {std::pair(second, first), std::pair(failing, second), std::pair(second, failing)}) {
    const Json d = diff(now, before);
    ASSERT_EQ(d["known"], true) << d.dump();
    EXPECT_EQ(check_ids(d["new"]), std::set<std::string>{}) << now << " " << d.dump();
    EXPECT_EQ(check_ids(d["fixed"]), std::set<std::string>{}) << now << " " << d.dump();
  }
  const std::string studio = overview_of(engine, failing).value("studio", std::string());
  static const std::regex RESOLVED("\\b[1-9][0-9]* Resolved Checks?\\b");
  EXPECT_FALSE(std::regex_search(studio, RESOLVED)) << studio;
}

}  // namespace
}  // namespace zelto::testing
