// The whole group over crawls stored by hand, with the tables the
// Lighthouse job writes: sampled pages and their state, each report one
// zstd frame of JSON, field data per page, and the job's settings row.
#include <gtest/gtest.h>
#include <zstd.h>

#include <filesystem>
#include <map>

#include "audit/groups/lighthouse/lighthouse.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "stored_crawl.h"

namespace zelto::checks::lighthouse_group {
namespace {

using testing::StoredCrawl;
using testing::StoredPage;

// The trailing slash lets tests append a bare name, so S + "big" is a full address on the same
// host.
const std::string S = "https://shop.test/";

// Compresses into a buffer of the worst-case size, so any text fits, then shrinks it to the byte
// count that ZSTD_compress returns. Without the second resize the frame would carry trailing zero
// bytes.
std::string zstd_frame(const std::string& text) {
  std::string out(ZSTD_compressBound(text.size()), '\0');
  out.resize(ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 10));
  return out;
}

// One row for the lighthouse table. In these tests the state is "ok" or starts with "error: ", and
// a row marked "ok" may still have a null report, which is a case of its own.
struct Sampled {
  std::string url, family, state;
  Json report;  // null: none stored
};

// Builds one stored crawl and runs the group over it. The setters return the Site so that calls
// chain, and they hold their rows in memory until run() writes them. Each test calls run() once
// per Site, after the last setter.
class Site {
 public:
  Site() : s_(S) {}
  // The size is stored apart from the HTML, so a test can claim a page of several megabytes
  // without building its body. The default of 1000 stays far below the 2 MB limit.
  Site& page(const std::string& url, std::int64_t size = 1000) {
    s_.page({.url = url, .html = "<title>t</title>", .size = size});
    return *this;
  }
  Site& sampled(Sampled row) {
    rows_.push_back(std::move(row));
    return *this;
  }
  // A second call for the same address replaces the first. Give an address to field() or to
  // unread(), not to both: each writes a crux row keyed by the address, and that key is the
  // table's primary key.
  Site& field(const std::string& url, Json metrics) {
    crux_[url] = std::move(metrics);
    return *this;
  }
  // A setting never given writes no row at all, which the group must handle as well as a row with
  // an odd value.
  Site& setting(std::string value) {
    setting_ = std::move(value);
    return *this;
  }
  // A Chrome UX Report row that was not read: its state ("error 401").
  Site& unread(const std::string& url, std::string state) {
    unread_[url] = std::move(state);
    return *this;
  }
  // Saves the crawl first, because the tables below are added to its database, then runs every
  // check of the group and returns the resolved results by check id.
  std::map<std::string, Final> run() {
    s_.save();
    {
      // The block ends the life of this connection before Crawl opens the same run.
      sql::Db db(s_.run / "crawl.sqlite");
      // The saved crawl may already have a settings table, hence IF NOT EXISTS there. The inserts
      // below name no columns, so their values must keep the order declared here.
      db.script(
          "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT);"
          "CREATE TABLE lighthouse(url TEXT PRIMARY KEY, family TEXT, state TEXT, final_url TEXT,"
          " version TEXT, form_factor TEXT, ms INT, report BLOB, ran_at REAL);"
          "CREATE TABLE crux(key TEXT PRIMARY KEY, kind TEXT, form_factor TEXT, metrics TEXT,"
          " state TEXT, fetched_at REAL);");
      if (setting_) db.execute("INSERT INTO settings VALUES ('lighthouse', ?)", {*setting_});
      for (const Sampled& r : rows_) {
        // Stays at its default value when the row has no report, so the column holds no frame to
        // unpack.
        sql::Value blob;
        if (!r.report.is_null()) {
          blob = sql::Blob{zstd_frame(dumps(r.report))};
        }
        db.execute("INSERT INTO lighthouse VALUES (?, ?, ?, '', '', '', 0, ?, 0)",
                   {r.url, r.family, r.state, blob});
      }
      // Metrics that were read get the state 'ok'. The loop after this one stores empty metrics
      // and puts the failure in the state column instead.
      for (const auto& [url, m] : crux_)
        db.execute("INSERT INTO crux VALUES (?, 'url', 'PHONE', ?, 'ok', 0)", {url, dumps(m)});
      for (const auto& [url, state] : unread_)
        db.execute("INSERT INTO crux VALUES (?, 'url', 'PHONE', '{}', ?, 0)", {url, state});
      db.commit();
    }
    Crawl c(s_.run);
    std::map<std::string, Final> out;
    // The namespace is needed: inside this method a plain run would name Site::run.
    for (auto& [id, o] : lighthouse_group::run(c)) out[id] = resolve(o);
    return out;
  }

 private:
  StoredCrawl s_;
  std::vector<Sampled> rows_;
  std::map<std::string, Json> crux_;
  std::map<std::string, std::string> unread_;
  std::optional<std::string> setting_;
};

// Wraps the audits in the stored form of a report. The keys of extra land at the top level beside
// "a", not among the audits, and replace a key of the same name.
Json report(Json audits, Json extra = Json::object()) {
  Json r = {{"v", "12.8.2"}, {"ff", "mobile"}, {"a", std::move(audits)}};
  for (auto& [k, v] : extra.items()) r[k] = v;
  return r;
}

// Compares both ways. Each id in EXPECT must be filed under this group with the same phrase, and
// the equal counts catch a catalogue entry that EXPECT lacks.
TEST(Group, IdsAndPhrasesAgreeWithTheCatalogue) {
  const std::filesystem::path families =
      std::filesystem::path(ZELTO_SOURCE_DIR) / "engine/folders/check_library/catalogue/families";
  std::map<std::string, Json> entries;
  for (const auto& f : std::filesystem::directory_iterator(families)) {
    const Json family = loads(read_file(f.path()));
    for (const auto& e : family["checks"]) entries[e["id"].get<std::string>()] = e;
  }
  std::size_t filed = 0;
  // Adds 1 for a match and 0 otherwise; an entry without a group reads as "" and is not counted.
  for (const auto& [id, e] : entries) filed += e.value("group", "") == "lighthouse";
  EXPECT_EQ(filed, EXPECT.size());
  for (const auto& [id, phrase] : EXPECT) {
    // Must stop the test here, since entries[id] below would quietly insert an empty entry for an
    // unknown id.
    ASSERT_TRUE(entries.count(id)) << id << " has no catalogue entry";
    EXPECT_EQ(entries[id].value("group", ""), "lighthouse") << id;
    EXPECT_EQ(entries[id].value("expect", ""), phrase) << id;
  }
}

TEST(NotRun, EveryIdNotCheckableWithTheReason) {
  struct Case {
    std::optional<std::string> setting;
    std::string why;
  };
  const std::string off =
      "Lighthouse (not run on this crawl: turn it on in Settings, Expert, Lighthouse)";
  // No row and "True" give the same reason, as neither says why the job was skipped. Otherwise the
  // text after "skipped: " becomes the reason, and a bare "skipped" leaves the parentheses empty.
  // Long text is cut: the 9 characters of the prefix and 151 of the 200 letters make 160.
  const std::vector<Case> cases = {
      {std::nullopt, off},
      {"True", off},
      {"skipped: the lighthouse Node module is not installed",
       "Lighthouse (the lighthouse Node module is not installed)"},
      {"skipped", "Lighthouse ()"},
      {"skipped: " + std::string(200, 'r'), "Lighthouse (" + std::string(151, 'r') + ")"},
  };
  for (const auto& k : cases) {
    Site s;
    // The limit is 2 * 1024 * 1024 = 2097152 bytes. A page of exactly that size passes and one
    // byte more is reported, though it still prints as 2.0 MB. 3250000 / 1048576 is about 3.1.
    s.page(S).page(S + "big", 3250000).page(S + "edge", 2097152).page(S + "over", 2097153);
    if (k.setting) s.setting(*k.setting);
    auto r = s.run();
    ASSERT_EQ(r.size(), EXPECT.size());
    for (const auto& [id, f] : r) {
      // This check also judges page sizes, which come from the crawl, so it has results even
      // without Lighthouse.
      if (id == "TE-017B") continue;
      EXPECT_EQ(f, (Final{{}, 0, 1, k.why})) << id;
    }
    const Final& t = r["TE-017B"];
    EXPECT_EQ(t.findings,
              (std::vector<Finding>{
                  {S + "big", "HTML 3.1 MB (Googlebot reads the first 2 MB)", std::nullopt},
                  {S + "over", "HTML 2.0 MB (Googlebot reads the first 2 MB)", std::nullopt}}));
    // The same four pages count twice: judged for their size, and not checkable for their Core Web
    // Vitals.
    EXPECT_EQ(t.judged, 4);
    EXPECT_EQ(t.not_checkable, 4);
    EXPECT_EQ(t.needs,
              "the crawl's page sizes (every page); Core Web Vitals not checked on any page: "
              "they need " +
                  k.why);
  }
}

// Follows one check through five reports and two failed runs, to pin how pages are counted and how
// the gaps are worded.
TEST(Frame, BasisCountsFailedRunsAndNamesMissingAudits) {
  Site s;
  s.page(S);
  for (int i = 0; i < 5; ++i) {
    Json audits = {{"speed-index", {{"n", i == 0 ? 4000 : 1000}}},
                   {"server-response-time", {{"n", 100}}}};
    // An audit that ended in an error and one absent from the report must count alike: page 1 has
    // the first kind, page 2 the second.
    if (i == 1) audits["speed-index"] = {{"m", "error"}};
    if (i == 2) audits.erase("speed-index");
    s.sampled({S + "p" + std::to_string(i), "family " + std::to_string(i), "ok", report(audits)});
  }
  s.sampled({S + "x1", "blog", "error: timed out", nullptr});
  s.sampled({S + "x2", "shop", "error: runtime error", nullptr});
  auto r = s.run();
  ASSERT_EQ(r.size(), EXPECT.size());
  const Final& si = r["PE-072"];
  // Pages 0, 3 and 4 have a value, so three are judged. Pages 1 and 2 lack one and two runs
  // failed, which makes four not checkable. The text of needs keeps the two causes apart.
  EXPECT_EQ(si.judged, 3);
  EXPECT_EQ(si.not_checkable, 4);
  ASSERT_EQ(si.findings.size(), 1u);
  EXPECT_EQ(si.findings[0].url, S + "p0");
  EXPECT_EQ(si.findings[0].evidence,
            "Speed Index 4.0 s on a simulated phone (Lighthouse, page family family 0)");
  EXPECT_EQ(si.needs,
            "Lighthouse on 5 sampled pages (2 could not be audited); Lighthouse could not run "
            "speed-index on 2 pages, not checkable there");
  // No report names a performance score: the check's phrase stands in.
  EXPECT_EQ(r["PE-075"].needs,
            "Lighthouse on 5 sampled pages (2 could not be audited); Lighthouse could not run "
            "Performance score on 5 pages, not checkable there");
  // All five reports answer this check, so only the failed runs are left out and no audit is named
  // as missing.
  EXPECT_EQ(r["TE-001B"],
            (Final{{}, 5, 2, "Lighthouse on 5 sampled pages (2 could not be audited)"}));
}

// A crawl that asked for no field data names where the Chrome UX Report's
// key is given: the Google group of Settings, Connections, where the
// Connections panel lists its card.
TEST(Frame, PageSizesWithoutFieldDataSayWhereTheKeyIsGiven) {
  Site s;
  s.page(S);
  s.sampled({S, "start address", "ok", report({{"server-response-time", {{"n", 100}}}})});
  // Copies the string, because the map returned by run() is gone at the end of the statement.
  const std::string needs = s.run()["TE-017B"].needs;
  EXPECT_NE(
      needs.find(
          "(INP needs CrUX field data: a Chrome UX Report API key: Settings, Connections, Google)"),
      std::string::npos)
      << needs;
}

// Both pages have the same good lab value of 100 ms, but only one has field data. Its 1,000 ms is
// over the 0.8 s limit, so the field value decides there while the other page is judged on the
// lab. The finding carries its own severity, "review".
TEST(Frame, FieldDataAndOwnSeverity) {
  Site s;
  s.page(S).page(S + "a");
  s.sampled({S, "start address", "ok", report({{"server-response-time", {{"n", 100}}}})});
  s.sampled({S + "a", "product", "ok", report({{"server-response-time", {{"n", 100}}}})});
  s.field(S + "a", {{"experimental_time_to_first_byte", 1000}});
  auto r = s.run();
  const Final& t = r["PE-022"];
  EXPECT_EQ(t.needs, "Lighthouse on 2 sampled pages and CrUX field data");
  ASSERT_EQ(t.findings.size(), 1u);
  EXPECT_EQ(t.findings[0],
            (Finding{S + "a",
                     "field p75 TTFB 1,000 ms (needs improvement: good is 0.8 s or less) "
                     "(Lighthouse, page family product)",
                     "review"}));
  EXPECT_EQ(t.judged, 2);
}

// With no usable run, a check on reports judges nothing, yet the page of 3000000 bytes is still
// reported for its size. The second Site pins the wording for one page, which keeps the plural
// "pages".
TEST(Frame, AllRunsFailedAndOneAuditedPage) {
  Site failed;
  failed.page(S, 3000000);
  failed.sampled({S, "start address", "error: timed out", nullptr});
  auto r = failed.run();
  EXPECT_EQ(r["PE-017"],
            (Final{{}, 0, 1, "Lighthouse on 0 sampled pages (1 could not be audited)"}));
  ASSERT_EQ(r["TE-017B"].findings.size(), 1u);

  Site one;
  one.page(S);
  one.sampled({S, "start address", "ok", report({{"bootup-time", {{"n", 1283}}}})});
  auto o = one.run();
  EXPECT_EQ(o["PE-021"].needs, "Lighthouse on 1 sampled pages");
  EXPECT_EQ(o["PE-021"].findings.size(), 1u);
}

// The state alone puts the page among the sampled ones, so it is not counted as "could not be
// audited". The gap shows up as a missing audit instead.
TEST(Frame, AReportThatCannotBeReadLeavesThePageNotCheckable) {
  Site s;
  s.page(S);
  s.sampled({S, "start address", "ok", nullptr});  // "ok" but no report stored
  auto r = s.run();
  EXPECT_EQ(r["PE-017"], (Final{{},
                                0,
                                1,
                                "Lighthouse on 1 sampled pages; Lighthouse could not run "
                                "mainthread-work-breakdown on 1 page, not checkable there"}));
}

// A missing audit is a gap only when another report of the crawl has it. In the first Site page
// "a" has target-size, so page "b" is not checkable without it. In the second no report has it,
// and the same page is judged on the viewport audit alone.
TEST(Mobile, AnAuditCountsWhereSomeReportHoldsIt) {
  const Json viewport = {{"s", 1}};
  const Json small = {{"s", 0}, {"c", 7}};
  Site s;
  s.page(S);
  s.sampled(
      {S + "a", "both", "ok", report({{"viewport-insight", viewport}, {"target-size", small}})});
  s.sampled({S + "b", "viewport only", "ok", report({{"viewport-insight", viewport}})});
  auto r = s.run();
  EXPECT_EQ(
      r["OR-013"],
      (Final{{{S + "a", "7 touch targets too small or too close (Lighthouse, page family both)"}},
             1,
             1,
             "Lighthouse on 2 sampled pages; Lighthouse could not run target-size on 1 page, not "
             "checkable there"}));

  Site none;
  none.page(S);
  none.sampled({S + "b", "viewport only", "ok", report({{"viewport-insight", viewport}})});
  EXPECT_EQ(none.run()["OR-013"], (Final{{}, 1, 0, "Lighthouse on 1 sampled pages"}));
}

// Page "a" has both uncovered forms and 52 tools, and its finding names the forms. Page "b" has no
// form result, so the tool count of 52 against 40 is reported.
TEST(WebMcp, SupportFormsSchemasAndTooManyTools) {
  const Json supported = {
      {"m", "informative"}, {"w", {"MORE THAN 40 tools are registered"}}, {"c", 52}};
  Site s;
  s.page(S);
  s.sampled(
      {S + "a", "forms", "ok",
       report({{"webmcp-registered-tools", supported},
               {"webmcp-form-coverage",
                {{"x",
                  {{"type", "table"}, {"items", {{{"form", 1}}, {{"form", 2}}, {{"form", 3}}}}}}}},
               {"webmcp-schema-validity",
                {{"s", 0.5},
                 {"x",
                  {{"type", "table"},
                   {"items", {{{"reason", "no type"}}, {Json::object()}, {{"issue", "x"}}}}}}}}})});
  s.sampled({S + "b", "tools", "ok",
             report({{"webmcp-registered-tools", supported},
                     {"webmcp-form-coverage", {{"m", "notApplicable"}}},
                     {"webmcp-schema-validity",
                      {{"s", 0}, {"x", {{"type", "table"}, {"items", {{{"issue", "bad"}}}}}}}}})});
  // Has a form audit but no webmcp-registered-tools audit, so support is unknown and the page is
  // the one not checkable for TE-037.
  s.sampled({S + "c", "old", "ok", report({{"webmcp-form-coverage", {{"c", 1}}}})});
  auto r = s.run();
  const Final& te037 = r["TE-037"];
  EXPECT_EQ(te037.judged, 2);
  EXPECT_EQ(te037.not_checkable, 1);
  EXPECT_EQ(te037.needs, "Lighthouse on 3 sampled pages");
  ASSERT_EQ(te037.findings.size(), 2u);
  EXPECT_EQ(
      te037.findings[0].evidence,
      "3 forms not exposed as WebMCP tools (no toolname or tooldescription) (Lighthouse, page "
      "family forms)");
  EXPECT_EQ(te037.findings[1].evidence,
            "52 WebMCP tools registered, over Lighthouse's recommended 40 (page family tools)");
  const Final& te043 = r["TE-043"];
  ASSERT_EQ(te043.findings.size(), 2u);
  // A score of 0.5 is a warning with severity "review", while the score of 0 on page "b" is an
  // invalid schema with no severity of its own. The text takes the first two items only: "no
  // type", then an empty object that adds nothing after the "; ".
  EXPECT_EQ(te043.findings[0], (Finding{S + "a",
                                        "WebMCP schema warning (Lighthouse warns, score 0.5): no "
                                        "type;  (Lighthouse, page family forms)",
                                        "review"}));
  EXPECT_EQ(te043.findings[1].evidence,
            "invalid WebMCP tool schema: bad (Lighthouse, page family tools)");

  // An audit that is present but not applicable gets another reason than an absent one: the
  // browser lacks support, rather than the report lacking the audit.
  Site none;
  none.page(S);
  none.sampled(
      {S, "start address", "ok", report({{"webmcp-registered-tools", {{"m", "notApplicable"}}}})});
  auto n = none.run();
  EXPECT_EQ(n["TE-037"].judged, 0);
  EXPECT_EQ(n["TE-037"].needs,
            "Lighthouse on 1 sampled pages (Chrome on this computer has no WebMCP support, so "
            "Lighthouse could not judge it: Lighthouse's webmcp-registered-tools audit said not "
            "applicable)");
}

// Three redirect cases: the start address ends on a crawled page and passes, another page does the
// same and is reported, and the third differs only in "final".
TEST(Redirects, TheStartAddressMayRedirectToACrawledPage) {
  const auto moved = [](const std::string& requested) {
    return report({}, {{"requested", requested}, {"main", S + "home"}, {"final", S + "home"}});
  };
  Site s;
  s.page(S + "home");
  s.sampled({S, "start address", "ok", moved(S)});
  s.sampled({S + "old", "page", "ok", moved(S + "old")});
  // Here "main" equals "requested", so the main document did not redirect. A different "final"
  // address alone is no finding.
  s.sampled({S + "same", "page", "ok",
             report({}, {{"requested", S + "same"}, {"main", S + "same"}, {"final", S + "x"}})});
  auto r = s.run();
  const Final& pe006 = r["PE-006"];
  EXPECT_EQ(pe006.judged, 3);
  ASSERT_EQ(pe006.findings.size(), 1u);
  EXPECT_EQ(pe006.findings[0].evidence, "the main document redirects: " + S + "old ends on " + S +
                                            "home (Lighthouse, page family page)");
}

// Separates two kinds of unread row. "no data" means there is nothing to know, so good lab values
// settle the page; a refused key means the field values are unknown, so they cannot.
TEST(FieldData, ARefusedChromeUxReportKeyLeavesTheVitalsNotCheckable) {
  auto lab_good = [] {
    return report(
        {{"largest-contentful-paint", {{"n", 1000}}}, {"cumulative-layout-shift", {{"n", 0}}}});
  };
  Site fine;
  fine.page(S);
  fine.sampled({S, "start address", "ok", lab_good()});
  fine.unread(S, "no data");
  EXPECT_EQ(fine.run()["TE-017B"].not_checkable, 0)
      << "no field data for the page: the lab decides";

  for (const char* state : {"error 401", "error 403"}) {
    SCOPED_TRACE(state);
    Site s;
    s.page(S);
    s.sampled({S, "start address", "ok", lab_good()});
    s.unread(S, state);
    // Held by value, since a reference into the temporary map would dangle after this line.
    const Final t = s.run()["TE-017B"];
    EXPECT_TRUE(t.findings.empty());
    EXPECT_EQ(t.not_checkable, 1) << "a refused key does not turn the page's vitals clean";
    EXPECT_NE(t.needs.find(std::string("whose CrUX field data was not read: the Chrome UX "
                                       "Report refused the key (") +
                           (state + 6) + ")"),
              std::string::npos)
        << t.needs;
  }
}

// A page whose field data could not be read (a refused key, a failure of
// the service, an answer that is not JSON) is not checkable, with the
// reason, on every check that reads field data; a finding of the lab stands.
TEST(FieldData, AFailedReadLeavesEveryFieldCheckNotCheckable) {
  // Good lab values throughout except for the layout shift, which the caller picks: 0 passes and
  // 0.3 is a finding.
  auto lab = [](double cls) {
    return report({{"largest-contentful-paint", {{"n", 1000}}},
                   {"cumulative-layout-shift", {{"n", cls}}},
                   {"server-response-time", {{"n", 100}}},
                   {"first-contentful-paint", {{"n", 1000}}},
                   {"speed-index", {{"n", 1000}}}});
  };
  const char* const field_checks[] = {"TE-017B", "PE-067", "PE-022", "PE-071"};
  Site fine;
  fine.page(S);
  fine.sampled({S, "start address", "ok", lab(0)});
  fine.unread(S, "no data");
  auto judged = fine.run();
  for (const char* id : field_checks) EXPECT_EQ(judged[id].judged, 1) << id << ": the lab decides";

  struct Case {
    const char* state;
    const char* why;
  };
  // The refused key gets advice on where to check it. Other failures repeat the stored state in
  // parentheses, whatever text it holds.
  const Case cases[] = {
      {"error 401",
       "the Chrome UX Report refused the key (401); check the Chrome UX Report API "
       "key in Settings, Connections, Google"},
      {"error 500", "the Chrome UX Report read failed (error 500)"},
      {"error: [json.exception.parse_error.101] parse error",
       "the Chrome UX Report read failed (error: [json.exception.parse_error.101] parse error)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    Site s;
    s.page(S);
    s.sampled({S, "start address", "ok", lab(0)});
    s.unread(S, c.state);
    auto r = s.run();
    for (const char* id : field_checks) {
      EXPECT_TRUE(r[id].findings.empty()) << id;
      // TE-017B still judges the page's size, so it counts one judged page where the others count
      // none. The std::string makes this compare text; two char pointers would compare addresses.
      EXPECT_EQ(r[id].judged, id == std::string("TE-017B") ? 1 : 0) << id;
      EXPECT_EQ(r[id].not_checkable, 1) << id << ": unknown field values are not clean";
      EXPECT_NE(r[id].needs.find(std::string("; not checkable on 1 page, whose CrUX field data was "
                                             "not read: ") +
                                 c.why),
                std::string::npos)
          << id << ": " << r[id].needs;
      // The lab audits are all present, so the gap must be put down to the field data and not to
      // Lighthouse.
      EXPECT_EQ(r[id].needs.find("Lighthouse could not run"), std::string::npos) << r[id].needs;
    }
    EXPECT_EQ(r["PE-072"].judged, 1) << "a lab-only check is not touched";
  }

  Site shifting;
  shifting.page(S);
  shifting.sampled({S, "start address", "ok", lab(0.3)});
  shifting.unread(S, "error 500");
  auto r = shifting.run();
  ASSERT_EQ(r["PE-067"].findings.size(), 1u) << "what the lab found stands";
  // Once the lab has a finding the page is decided, and it must not also count as not checkable.
  EXPECT_EQ(r["PE-067"].not_checkable, 0);
}

// A page with both problems gets one finding, with the size first and the vitals after a
// semicolon. The page "big" was not sampled, so its finding has the size alone and names no page
// family. All three pages count as judged, as each has a size.
TEST(PageSizes, OverSizeNotesGoBeforeTheVitals) {
  Site s;
  s.page(S, 3 * 1024 * 1024).page(S + "big", 2 * 1024 * 1024 + 1).page(S + "small");
  s.sampled({S, "start address", "ok",
             report({{"largest-contentful-paint", {{"n", 4000}}},
                     {"cumulative-layout-shift", {{"n", 0}}}})});
  auto r = s.run();
  const Final& t = r["TE-017B"];
  EXPECT_EQ(t.judged, 3);
  ASSERT_EQ(t.findings.size(), 2u);
  EXPECT_EQ(
      t.findings[0],
      (Finding{S,
               "HTML 3.0 MB (Googlebot reads the first 2 MB); review: lab LCP 4.0 s (lab only, "
               "no field data: Core Web Vitals are judged on field data) (Lighthouse, page "
               "family start address)"}));
  EXPECT_EQ(t.findings[1], (Finding{S + "big", "HTML 2.0 MB (Googlebot reads the first 2 MB)"}));
}

}  // namespace
}  // namespace zelto::checks::lighthouse_group
