// The per-page rules on report fragments: thresholds at their edges, the
// number forms of the evidence, and which pages cannot be judged.
#include <gtest/gtest.h>

#include "audit/groups/lighthouse/lighthouse.h"

namespace zelto::checks::lighthouse_group {
namespace {

// The field map is keyed by this URL and the rules are called with it, so both must stay the same
// string.
const std::string U = "https://shop.test/";

// "absent", "" for a pass, else the evidence (and "|severity" when set).
std::string said(const Answer& a) {
  if (!a) return "absent";
  return a->evidence + (a->severity ? "|" + *a->severity : "");
}

// A report's audit map with a single audit in it.
Json audits(const char* aid, Json record) {
  return Json{{aid, std::move(record)}};
}
// A record with only a numeric value. It has no mode and no score, so the rules tested with it
// must decide on n alone.
Json valued(double n) {
  return Json{{"n", n}};
}
// The form factor picks both the limits and the wording ("simulated phone" or "desktop run").
Json phone() {
  return Json{{"ff", "mobile"}};
}
Json desk() {
  return Json{{"ff", "desktop"}};
}

TEST(Readers, NumberForms) {
  struct Case {
    std::string got, want;
  };
  // Halves go to the even neighbour: 1536 bytes are 1.5 KiB and give 2, 2560 are 2.5 and also give
  // 2. For seconds the stored binary fraction decides: 0.25 is exact and gives 0.2, 0.15 lies just
  // under the half and gives 0.1, 0.45 just over it and gives 0.5. Thousands are grouped in KiB
  // and plain numbers, but not in seconds (12345.7 s).
  const std::vector<Case> cases = {
      {sec(0), "0.0 s"},           {sec(49), "0.0 s"},           {sec(50), "0.1 s"},
      {sec(150), "0.1 s"},         {sec(250), "0.2 s"},          {sec(450), "0.5 s"},
      {sec(2550), "2.5 s"},        {sec(12345678), "12345.7 s"}, {kib(0), "0 KiB"},
      {kib(512), "0 KiB"},         {kib(513), "1 KiB"},          {kib(1536), "2 KiB"},
      {kib(2560), "2 KiB"},        {kib(3584), "4 KiB"},         {kib(1048576), "1,024 KiB"},
      {kib(1234567), "1,206 KiB"}, {kib(1023.9), "1 KiB"},       {grouped(612), "612"},
      {grouped(1234.5), "1,234"},  {grouped(1235.5), "1,236"},   {grouped(1234567), "1,234,567"},
  };
  for (const auto& k : cases) EXPECT_EQ(k.got, k.want);
}

TEST(Readers, ItemsFollowTablesListsAndSections) {
  // One list mixes what a reader may meet: a table, a bare string, a section with a table, a
  // section with an opportunity, and a checklist. Only rows of the two tables come out, in
  // document order. The string must be skipped without an error, as it has no type to look up.
  const Json list = {
      {"x",
       {{"type", "list"},
        {"items",
         {{{"type", "table"}, {"items", {{{"url", "A"}}, {{"url", "B"}}}}},
          "a text part",
          {{"type", "list-section"}, {"value", {{"type", "table"}, {"items", {{{"url", "C"}}}}}}},
          {{"type", "list-section"},
           {"value", {{"type", "opportunity"}, {"items", {{{"url", "D"}}}}}}},
          {{"type", "checklist"}, {"items", {{"k", {{"value", true}}}}}}}}}}};
  std::vector<std::string> urls;
  for (const Json& row : items(list)) urls.push_back(row["url"]);
  EXPECT_EQ(urls, (std::vector<std::string>{"A", "B", "C"}));
  // The type name is matched with its letter case, so a capital O yields no rows.
  EXPECT_TRUE(items(Json{{"x", {{"type", "Opportunity"}, {"items", {{{"url", "A"}}}}}}}).empty());
  // A stored count is taken even when there are no rows.
  EXPECT_EQ(count(Json{{"c", 7}}), 7);
  // A count of 0 is treated as not set, and the three rows are counted instead.
  EXPECT_EQ(count(Json{{"c", 0}, {"x", {{"type", "table"}, {"items", {1, 2, 3}}}}}), 3);
  // A null record has no rows and no count, and must give 0 instead of throwing.
  EXPECT_EQ(count(Json()), 0);
}

TEST(Metrics, FirstContentfulPaint) {
  Field field = {{U, {{"first_contentful_paint", 0}}}};
  // The rule is made once and sees the later changes to field, so it refers to the map and does
  // not keep its own copy. The map has to outlive the rule.
  PageRule rule = fcp(field);
  struct Case {
    Json field_value;  // null: the page has no field value
    Json A;
    Json report;
    std::string want;
  };
  const Json fcp_a = nullptr;
  // A bad field value is reported first; a good or missing one lets the lab value speak, so field
  // 1500 with lab 1700 on a desktop still fails. Desktop limits are 934 and 1600 ms, phone limits
  // 1800 and 3000 ms, and a report without a form factor counts as a phone. The limits are
  // inclusive and tested before rounding: 3000 and 3001 both print 3.0 s, but only 3001 is
  // "(poor)". A lab value of 0 is a real value and passes, while no value at all is "absent".
  const std::vector<Case> cases = {
      {1800, Json::object(), phone(), ""},
      {1801, Json::object(), phone(), "field p75 FCP 1.8 s"},
      {3000, Json::object(), phone(), "field p75 FCP 3.0 s"},
      {3001, Json::object(), phone(), "field p75 FCP 3.0 s (poor)"},
      {"2500", Json::object(), phone(), "field p75 FCP 2.5 s"},
      {nullptr, audits("first-contentful-paint", valued(934)), desk(), ""},
      {nullptr, audits("first-contentful-paint", valued(935)), desk(),
       "lab FCP 0.9 s on a desktop run"},
      {nullptr, audits("first-contentful-paint", valued(1600)), desk(),
       "lab FCP 1.6 s on a desktop run"},
      {nullptr, audits("first-contentful-paint", valued(1601)), desk(),
       "lab FCP 1.6 s on a desktop run (red, over 1.6 s)"},
      {1500, audits("first-contentful-paint", valued(1700)), desk(),
       "lab FCP 1.7 s on a desktop run (red, over 1.6 s)"},
      {nullptr, audits("first-contentful-paint", valued(1800)), phone(), ""},
      {nullptr, audits("first-contentful-paint", valued(1801)), phone(),
       "lab FCP 1.8 s on a simulated phone"},
      {nullptr, audits("first-contentful-paint", valued(3001)), Json::object(),
       "lab FCP 3.0 s on a simulated phone (red, over 3 s)"},
      {nullptr, audits("first-contentful-paint", valued(1000)), phone(), ""},
      {nullptr, Json::object(), phone(), "absent"},
      {1200, Json::object(), phone(), ""},
      {nullptr, audits("first-contentful-paint", valued(0)), phone(), ""},
  };
  for (const auto& k : cases) {
    // The map is shared by all cases, so a case without field data has to clear what the one
    // before it left.
    if (k.field_value.is_null())
      field.clear();
    else
      field[U] = Json{{"first_contentful_paint", k.field_value}};
    EXPECT_EQ(said(rule.fn(U, k.A, k.report)), k.want) << k.field_value << " " << k.A;
  }
}

TEST(Metrics, SpeedIndexByFormFactor) {
  struct Case {
    Json A;
    Json report;
    std::string want;
  };
  // The lower and upper limits are 1300 and 2300 ms on a desktop, 3400 and 5800 ms on a phone. An
  // audit that ended in error cannot be judged, but a record that merely has no value passes.
  const std::vector<Case> cases = {
      {audits("speed-index", valued(1300)), desk(), ""},
      {audits("speed-index", valued(1301)), desk(), "Speed Index 1.3 s on a desktop run"},
      {audits("speed-index", valued(2301)), desk(),
       "Speed Index 2.3 s on a desktop run (red, over 2.3 s)"},
      {audits("speed-index", valued(3400)), phone(), ""},
      {audits("speed-index", valued(3401)), phone(), "Speed Index 3.4 s on a simulated phone"},
      {audits("speed-index", valued(5801)), phone(),
       "Speed Index 5.8 s on a simulated phone (red, over 5.8 s)"},
      {audits("speed-index", {{"m", "error"}}), phone(), "absent"},
      {audits("speed-index", Json::object()), phone(), ""},
  };
  for (const auto& k : cases) EXPECT_EQ(said(si().fn(U, k.A, k.report)), k.want) << k.A;
}

TEST(Metrics, ServerResponseLabBeforeField) {
  Field field;
  PageRule rule = ttfb(field);
  struct Case {
    Json lab;  // null: no lab value
    Json field_value;
    std::string want;
  };
  // Lab is the main evidence, with a limit of 600 ms, and a slow field value is added behind it.
  // When lab passes, the field value decides alone: over 1800 ms it is a finding, from above 800
  // up to 1800 ms only a review. In the case with 1234.5 and 2000 the field part carries no "poor"
  // note, as the lab part already fails the page.
  const std::vector<Case> cases = {
      {600, nullptr, ""},
      {601, nullptr, "the server took 601 ms to answer the document (lab)"},
      {1234.5, 2000,
       "the server took 1,234 ms to answer the document (lab); field p75 TTFB 2,000 ms"},
      {300, 1801, "field p75 TTFB 1,801 ms (poor, over 1.8 s)"},
      {300, 1800, "field p75 TTFB 1,800 ms (needs improvement: good is 0.8 s or less)|review"},
      {300, 800, ""},
      {nullptr, nullptr, "absent"},
      {0, nullptr, ""},
  };
  for (const auto& k : cases) {
    // Emptied for each case, since the rule reads the same map throughout.
    field.clear();
    if (!k.field_value.is_null())
      field[U] = Json{{"experimental_time_to_first_byte", k.field_value}};
    // A null lab value means no audit record, which together with no field value gives "absent". A
    // record holding null would be a different case.
    const Json A =
        k.lab.is_null() ? Json::object() : audits("server-response-time", {{"n", k.lab}});
    EXPECT_EQ(said(rule.fn(U, A, phone())), k.want) << k.lab << " " << k.field_value;
  }
}

TEST(Metrics, LayoutShiftFieldFirstThenLabWithCulprit) {
  Field field;
  PageRule rule = cls(field);
  // Longer than the 80 characters the evidence keeps, so the cut shows in the result.
  const std::string img =
      "<img src=\"/hero.jpg\" alt=\"A hero image that has no width or height set on it at all\">";
  // The first row has text where a node object is expected and the second an empty snippet. The
  // rule has to step over both without failing and quote the third.
  const Json culprits = {{"x",
                          {{"type", "table"},
                           {"items",
                            {{{"node", "not a map"}},
                             {{"node", {{"snippet", ""}}}},
                             {{"node", {{"snippet", img}}}}}}}}};
  struct Case {
    Json field_value;
    Json A;
    std::string want;
  };
  // Field values are read first, as numbers or as text, and over 0.25 they are "(poor)". A field
  // value of exactly 0.1 is good, so the third case goes on to the lab value of 0.3 and names the
  // first usable culprit. Without a culprit audit the evidence ends after the number.
  const std::vector<Case> cases = {
      {"0.11", Json::object(), "field p75 CLS 0.11"},
      {0.26, Json::object(), "field p75 CLS 0.26 (poor)"},
      {0.1, Json{{"cumulative-layout-shift", valued(0.3)}, {"cls-culprits-insight", culprits}},
       "lab CLS 0.30 (poor), first shift " + img.substr(0, 80)},
      {nullptr, audits("cumulative-layout-shift", valued(0.1)), ""},
      {nullptr, audits("cumulative-layout-shift", valued(0.15)), "lab CLS 0.15"},
      {0, Json::object(), ""},
      {nullptr, Json::object(), "absent"},
  };
  for (const auto& k : cases) {
    field.clear();
    if (!k.field_value.is_null()) field[U] = Json{{"cumulative_layout_shift", k.field_value}};
    EXPECT_EQ(said(rule.fn(U, k.A, phone())), k.want) << k.field_value;
  }
}

TEST(Metrics, ScoreAndAuditBands) {
  struct Case {
    Answer got;
    std::string want;
  };
  // The performance score sits in the report's categories, not among the audits, which are
  // therefore left empty.
  auto score = [](Json s) {
    return perf().fn(U, Json::object(), Json{{"cats", {{"performance", s}}}});
  };
  // A score of 0 is a true score and a finding; only a report without the performance category is
  // "absent". 0.125 is 12.5 out of 100 and is shown as 12, the even neighbour. The audit functions
  // are called here directly on a record, so no mode is checked before them. Their first limits
  // are 2017 ms for main-thread work and 1282 ms for script execution, both still a pass.
  const std::vector<Case> cases = {
      {score(0.5), ""},
      {score(0.49), "Lighthouse Performance score 49"},
      {score(0), "Lighthouse Performance score 0"},
      {score(0.125), "Lighthouse Performance score 12"},
      {perf().fn(U, Json::object(), Json{{"cats", {{"seo", 1}}}}), "absent"},
      {main_thread(valued(2017)), ""},
      {main_thread(valued(2018)), "2.0 s of main-thread work"},
      {main_thread(valued(4000)), "4.0 s of main-thread work"},
      {main_thread(valued(4001)), "4.0 s of main-thread work (fail band, over 4 s)"},
      {bootup(valued(1282)), ""},
      {bootup(valued(1283)), "1.3 s of JavaScript execution"},
      {bootup(valued(3501)), "3.5 s of JavaScript execution (fail band, over 3.5 s)"},
      {server_response(valued(600)), ""},
      {server_response(valued(601)), "the server took 601 ms to answer the document"},
  };
  for (const auto& k : cases) EXPECT_EQ(said(k.got), k.want);
}

TEST(Factories, AuditWrapperAndUnusedBytes) {
  // The wrapper looks up the audit by id and checks its mode before it hands the record to the
  // function.
  PageRule te = audit("server-response-time", server_response);
  struct Case {
    Answer got;
    std::string want;
  };
  // Longer than the 100 characters of a file name that the evidence keeps.
  const std::string big(150, 'u');
  auto table = [](Json rows, int c) {
    return Json{{"c", c}, {"x", {{"type", "table"}, {"items", std::move(rows)}}}};
  };
  // The limit is given in bytes: 10 * KIB is 10240, and a file has to be over it to count.
  PageRule css = unused("unused-css-rules", 10 * KIB);
  auto on = [&](Json record) {
    return css.fn(U, audits("unused-css-rules", std::move(record)), Json());
  };
  // A missing audit or one in error is "absent"; notApplicable and manual pass although their
  // value of 900 is over the limit, so the mode is decided before the number. In the last case one
  // stored row is under the line, so the count of 14 cannot be used and only the one row over it
  // is counted. 30000 bytes are 29.3 KiB, shown as 29.
  const std::vector<Case> cases = {
      {te.fn(U, Json::object(), Json()), "absent"},
      {te.fn(U, audits("server-response-time", {{"m", "error"}, {"n", 900}}), Json()), "absent"},
      {te.fn(U, audits("server-response-time", {{"m", "notApplicable"}, {"n", 900}}), Json()), ""},
      {te.fn(U, audits("server-response-time", {{"m", "manual"}, {"n", 900}}), Json()), ""},
      {te.fn(U, audits("server-response-time", {{"m", "numeric"}, {"n", 900}}), Json()),
       "the server took 900 ms to answer the document"},
      {on(table({{{"url", "a.css"}, {"wastedBytes", 10240}}}, 1)), ""},
      {on(table({{{"url", "a.css"}, {"wastedBytes", 10241}}}, 1)),
       "1 file over 10 KiB unused, first a.css (10 KiB unused)"},
      // every stored row is over the line: the true row count is taken
      {on(table(
           {{{"url", "a.css"}, {"wastedBytes", 20480}}, {{"url", "b.css"}, {"wastedBytes", 30000}}},
           14)),
       "14 files over 10 KiB unused, first a.css (20 KiB unused)"},
      {on(table({{{"url", "a.css"}, {"wastedBytes", 100}}, {{"url", big}, {"wastedBytes", 30000}}},
                14)),
       "1 file over 10 KiB unused, first " + big.substr(0, 100) + " (29 KiB unused)"},
  };
  for (const auto& k : cases) EXPECT_EQ(said(k.got), k.want);
  // The wrapped rule also lists the audit id it depends on.
  EXPECT_EQ(te.aids, std::vector<std::string>{"server-response-time"});
}

TEST(PageSizes, OverTwoMegabytes) {
  // 2 MB means 2 * 1024 * 1024 bytes, and exactly that much gives no text. One more byte does,
  // though it still rounds to 2.0 MB; 3250000 / 1048576 is about 3.099 and shows as 3.1.
  EXPECT_EQ(size_text(2097152), std::nullopt);
  EXPECT_EQ(size_text(2097153), "HTML 2.0 MB (Googlebot reads the first 2 MB)");
  EXPECT_EQ(size_text(3250000), "HTML 3.1 MB (Googlebot reads the first 2 MB)");
}

}  // namespace
}  // namespace zelto::checks::lighthouse_group
