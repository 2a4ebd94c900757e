// The loading path, page weight, image, browser and Core Web Vitals rules
// on report fragments, each at the edges its evidence turns on.
#include <gtest/gtest.h>

#include "audit/groups/lighthouse/lighthouse.h"

namespace zelto::checks::lighthouse_group {
namespace {

const std::string U = "https://shop.test/";

// Turns an answer into one string so that cases compare as plain text: an empty answer reads
// "absent" (the page cannot be judged), a pass is "", and a finding is its evidence. A severity is
// added after a bar only when the rule set one, so a case that expects no bar also checks that the
// severity stayed unset.
std::string said(const Answer& a) {
  if (!a) return "absent";
  return a->evidence + (a->severity ? "|" + *a->severity : "");
}

// Runs a rule object, as the factories return it, on the page U. A holds the audits by id; the
// report is an empty object unless a case needs report-level data.
std::string on(const PageRule& rule, const Json& A, const Json& report = Json::object()) {
  return said(rule.fn(U, A, report));
}

// Builds one audit record with a table of rows. The count c is written only when it is not zero,
// so a case can claim more rows than it stores (one row with c = 14), while a record without c is
// counted by its rows.
Json table(Json rows, std::int64_t c = 0) {
  Json a = {{"x", {{"type", "table"}, {"items", std::move(rows)}}}};
  if (c) a["c"] = c;
  return a;
}

// The items of a checklist are an object keyed by check name, not an array of rows as in table().
Json checklist_audit(Json items) {
  return {{"x", {{"type", "checklist"}, {"items", std::move(items)}}}};
}

// got is worked out while the case list is being built, so all rules of a list have run before the
// first comparison. An exception in one of them ends the whole test, not just its case.
struct Case {
  std::string name, got, want;
};

// EXPECT_EQ lets the loop go on after a mismatch, and the name tells which case failed.
void expect_all(const std::vector<Case>& cases) {
  for (const Case& k : cases) EXPECT_EQ(k.got, k.want) << k.name;
}

TEST(LoadingPath, LcpChecklistAndChain) {
  // The order of the entries matters: the expected evidence lists the reasons in this order.
  // "newThing" stands for a key the rule has no wording for, and "fine" is true and so must not
  // show up.
  const Json lazy = {
      {"lcp-discovery-insight", checklist_audit({{"priorityHinted", {{"value", false}}},
                                                 {"requestDiscoverable", {{"value", false}}},
                                                 {"eagerlyLoaded", {{"value", false}}},
                                                 {"newThing", {{"value", false}}},
                                                 {"fine", {{"value", true}}}})}};
  // Null is not false: only an explicit false counts as a failed check.
  const Json eager = {
      {"lcp-discovery-insight", checklist_audit({{"eagerlyLoaded", {{"value", nullptr}}}})}};
  // Wraps the URLs of the longest chain, root first, in a list whose item value is a network tree.
  auto tree = [](std::vector<std::string> urls) {
    Json longest = Json::array();
    for (auto& u : urls) longest.push_back(u);
    return Json{{"network-dependency-tree-insight",
                 {{"x",
                   {{"type", "list"},
                    {"items", {{{"value", {{"type", "network-tree"}, {"longest", longest}}}}}}}}}}};
  };
  // The segment is 45 letters long, past the 40 characters that the evidence keeps of a chain
  // entry.
  const std::string seg41(45, 's');
  expect_all({
      {"lazy LCP image", said(lcp_lazy(lazy)), "the LCP image has loading=lazy"},
      {"eager or null passes", said(lcp_lazy(eager)), ""},
      {"reasons in checklist order, unknown key as itself", said(lcp_found(lazy)),
       "LCP image: no fetchpriority=high; not discoverable in the initial HTML (no <img> or "
       "preload "
       "there); has loading=lazy; newThing"},
      {"two requests pass", said(chain(tree({"a", "b"}))), ""},
      {"three requests",
       said(chain(tree({"https://s.test/", "https://s.test/a.css", "https://s.test/f/"}))),
       "a chain of 3 critical requests: https://s.test/ > a.css > https://s.test/f/"},
      {"seven named five",
       said(chain(tree({"1", "2", "3", "4", "5", "6", "https://s.test/" + seg41}))),
       "a chain of 7 critical requests: 1 > 2 > 3 > 4 > 5"},
      {"a long last segment", said(chain(tree({"a", "b", "https://s.test/" + seg41}))),
       "a chain of 3 critical requests: a > b > " + seg41.substr(0, 40)},
  });
}

TEST(LoadingPath, PreconnectCandidatesAndWarnings) {
  // The warnings go in under w only when there are some, so the other cases also cover a record
  // without that key.
  auto sections = [](Json list, Json w = Json::array()) {
    Json a = {{"x", {{"type", "list"}, {"items", std::move(list)}}}};
    if (!w.empty()) a["w"] = w;
    return Json{{"network-dependency-tree-insight", a}};
  };
  // The origin is empty on purpose: the rule then has to name the candidate by its url.
  const Json cand = {{"type", "list-section"},
                     {"title", "Preconnect candidates"},
                     {"value", {{"items", {{{"origin", ""}, {"url", "https://cdn.test/x.js"}}}}}}};
  // This title also begins with "Preconnect", so the candidate section has to be told apart by
  // more than that. It stands before the real one in the first case, which checks that the search
  // goes on past it.
  const Json other = {{"type", "list-section"},
                      {"title", "Preconnected origins"},
                      {"value", {{"items", {{{"origin", "https://o.test"}}}}}}};
  // Warnings are matched on fixed wording, whatever the letter case, and reported in the rule's
  // own words. The text with "crossorigin" also contains "Unused preconnect", so the longer
  // wording must be tried first or the hint would be lost. The backquotes are part of the match
  // for the "more than 4" warning: without them it passes. A candidate and a warning are joined by
  // a semicolon, candidate first.
  expect_all({
      {"candidate named by url", said(preconnect(sections({other, cand}))),
       "preconnect candidate: https://cdn.test/x.js"},
      {"no candidate section", said(preconnect(sections({other}))), ""},
      {"pair 2 before pair 3",
       said(preconnect(sections({}, {"Unused preconnect: check the crossorigin attribute"}))),
       "preconnect warning: unused preconnect (Lighthouse: check the crossorigin attribute)"},
      {"pair 1 in other case",
       said(preconnect(sections({}, {"more than 4 `PRECONNECT` connections"}))),
       "preconnect warning: more than 4 preconnect connections"},
      {"pair 1 without backquotes",
       said(preconnect(sections({}, {"More than 4 preconnect connections"}))), ""},
      {"candidate then warning", said(preconnect(sections({cand}, {"Unused preconnect"}))),
       "preconnect candidate: https://cdn.test/x.js; preconnect warning: unused preconnect"},
  });
}

TEST(PageWeight, ThresholdsAndWording) {
  // The value n is in bytes, while the evidence shows KiB.
  const auto weight = [](double n) { return said(page_weight(Json{{"n", n}})); };
  // One stored row with a true count of 14, and an empty source so that the rule for duplicated
  // modules has to fall back to the url.
  const Json rows14 = table(Json::array({{{"url", "https://s.test/a.js"}, {"source", ""}}}), 14);
  // Limits are compared on the raw value, not on the rounded one that is shown: 2,731,008 bytes
  // are exactly 2,667 KiB and pass, one more byte prints the same 2,667 KiB and fails. Legacy
  // script adds up its rows, 3001 + 2000 = 5001 bytes, shown as 5 KiB. The informative DOM audit
  // is reported in spite of its score of 1, since the mode goes before the score. The third-party
  // rule skips the 10 ms row, names the first heavy one, and writes "?" when it has no entity.
  expect_all({
      {"2,731,008 bytes pass", weight(2731008), ""},
      {"one byte over", weight(2731009), "2,667 KiB transferred"},
      {"4,096,000 is no fail band", weight(4096000), "4,000 KiB transferred"},
      {"fail band", weight(4096001), "4,000 KiB transferred (fail band, over 4,000 KiB)"},
      {"informative DOM",
       said(dom_size({{"dom-size-insight", {{"m", "informative"}, {"s", 1}, {"n", 1523}}}})),
       "layout or style recalculation over 40 ms on a large DOM (1,523 elements)"},
      {"numeric score 1 passes",
       said(dom_size({{"dom-size-insight", {{"m", "numeric"}, {"s", 1}}}})), ""},
      {"score 0.99 without value", said(dom_size({{"dom-size-insight", {{"s", 0.99}}}})),
       "layout or style recalculation over 40 ms on a large DOM (0 elements)"},
      {"legacy 5000 passes",
       said(legacy_js(table({{{"wastedBytes", 3000}, {"url", "a"}}, {{"wastedBytes", 2000}}}))),
       ""},
      {"legacy 5001",
       said(legacy_js(table({{{"wastedBytes", 3001}, {"url", "a.js"}}, {{"wastedBytes", 2000}}}))),
       "5 KiB of polyfills and transforms for features modern browsers have, first a.js"},
      {"HTTP/1.1 counts all rows", said(old_http(rows14)),
       "14 static files over HTTP/1.1, first https://s.test/a.js"},
      {"duplicated falls back to url", said(duplicated_js(rows14)),
       "14 modules shipped more than once, first https://s.test/a.js"},
      {"one module", said(duplicated_js(table({{{"source", "lodash"}}}))),
       "1 module shipped more than once, first lodash"},
      {"reflow score 1", said(forced_reflow({{"s", 1}})), ""},
      {"reflow without rows", said(forced_reflow({{"s", 0}})), "forced reflow over 30 ms"},
      {"reflow source as text",
       said(forced_reflow(
           Json{{"s", 0}, {"x", {{"type", "table"}, {"items", {{{"source", "x"}}}}}}})),
       "forced reflow over 30 ms"},
      {"reflow source without a url",
       said(forced_reflow(Json{
           {"s", 0},
           {"x", {{"type", "table"}, {"items", {{{"source", {{"type", "source-location"}}}}}}}}})),
       "forced reflow over 30 ms"},
      {"reflow source named",
       said(forced_reflow(Json{
           {"s", 0},
           {"x",
            {{"type", "table"}, {"items", {{{"source", {{"url", "https://s.test/a.js"}}}}}}}}})),
       "forced reflow over 30 ms: https://s.test/a.js"},
      {"animation without node", said(animations(table({{{"url", "a"}}}))),
       "1 non-composited animation"},
      {"animation node without snippet",
       said(animations(table({{{"node", Json::object()}}, {{"x", 1}}}))),
       "2 non-composited animations, first "},
      {"third party 249.9",
       said(third_party(
           {{"third-parties-insight", table({{{"entity", "Ads"}, {"mainThreadTime", 249.9}}})}})),
       ""},
      {"third party first heavy",
       said(third_party(
           {{"third-parties-insight", table({{{"entity", "Light"}, {"mainThreadTime", 10}},
                                             {{"mainThreadTime", 1234.5}}})}})),
       "? code ran 1,234 ms on the main thread"},
  });
}

TEST(Images, SavingsByReasonWord) {
  // Builds one image row from pairs of reason and wasted bytes. An empty url leaves the key out
  // altogether, so such a case tests a missing url and its evidence ends in "first ".
  auto image = [](std::string url, std::vector<std::pair<std::string, double>> subs) {
    Json items = Json::array();
    for (auto& [reason, bytes] : subs)
      items.push_back({{"reason", reason}, {"wastedBytes", bytes}});
    Json row = {{"subItems", {{"items", items}}}};
    if (!url.empty()) row["url"] = url;
    return row;
  };
  auto audits = [](Json rows) { return Json{{"image-delivery-insight", table(std::move(rows))}}; };
  // The first argument is the text looked for inside each reason, the second the rule id, which
  // decides whether the double-counting note is added.
  const PageRule pe011 = image_reason("compression", "PE-011");
  const PageRule pe025 = image_reason("modern image format", "PE-025");
  // One reason text contains both search phrases, so the same 5000 bytes are found by both rules.
  const Json both =
      audits({image("a.jpg", {{"Use a modern image format and more compression", 5000}})});
  const std::string note =
      " (Lighthouse names a modern format or more compression as one saving: it is the same bytes "
      "as PE-025's, do not add them)";
  // The savings of one image are added up per rule before the comparison with 4,096 bytes: 2000 +
  // 2095 = 4095 is left out, a single 4096 is taken. The phrase is matched with its letter case,
  // so "Modern image format" finds nothing even at 9000 bytes. A report without the image audit is
  // a pass here, not "absent".
  expect_all({
      {"two sub-items summed",
       on(pe011, audits({image("a.jpg", {{"compression", 3000}, {"compression", 2000}})})),
       "1 image could save 5 KiB, first a.jpg"},
      {"4,095 is not selected",
       on(pe011, audits({image("a.jpg", {{"compression", 2000}, {"compression", 2095}})})), ""},
      {"4,096 is selected", on(pe011, audits({image("", {{"compression", 4096}})})),
       "1 image could save 4 KiB, first "},
      {"PE-011 carries the note", on(pe011, both), "1 image could save 5 KiB, first a.jpg" + note},
      {"PE-025 never does", on(pe025, both), "1 image could save 5 KiB, first a.jpg"},
      {"capital M does not match", on(pe025, audits({image("a", {{"Modern image format", 9000}})})),
       ""},
      {"no audit passes", on(pe011, Json::object()), ""},
  });
}

TEST(BrowserChecks, IssuesMobileBfcacheDeprecations) {
  // Type A comes twice, to show that the evidence names a type once, in the order of first
  // appearance.
  const Json issues = table({{{"issueType", "A"}}, {{"issueType", "B"}}, {{"issueType", "A"}}});
  Json failing = issues;
  failing["s"] = 0;
  Json passing = issues;
  // The rows stay in place, so only the score can make this one pass.
  passing["s"] = 1;
  // There is a count but no rows: the number of targets has to come from c.
  const Json targets = {{"s", 0}, {"c", 7}};
  // The mobile rule can judge a page with just one of its two audits and is absent only when both
  // are. A viewport score of 0.5 is already a finding, while the target audit with 0.5 and no
  // count passes. For the back/forward cache, failureType is compared without regard to letter
  // case, other types are skipped, and the third actionable reason is dropped because two are
  // named at most. Deprecations take c = 4 over the two stored rows and quote only the first.
  expect_all({
      {"issues score 1", said(issues_panel(passing)), ""},
      {"issue types once each", said(issues_panel(failing)), "DevTools Issues: A, B"},
      {"issues without rows", said(issues_panel({{"s", 0}})), ""},
      {"both mobile problems",
       on(mobile(), {{"viewport-insight", {{"s", 0.5}}}, {"target-size", targets}}),
       "viewport not set up for phones (Lighthouse's viewport insight: Chrome needs a meta "
       "viewport "
       "with a width and an initial-scale of 1 or more at the first render); 7 touch targets too "
       "small "
       "or too close"},
      {"target score 0.5 only", on(mobile(), {{"target-size", {{"s", 0.5}}}}), ""},
      {"neither audit", on(mobile(), Json::object()), "absent"},
      {"two actionable reasons",
       said(bfcache(
           {{"bf-cache", table({{{"failureType", "Actionable"}, {"reason", "unload handler"}},
                                {{"failureType", "NotActionable"}, {"reason", "x"}},
                                {{"failureType", "actionable"}, {"reason", "no-store"}},
                                {{"failureType", "Actionable"}, {"reason", "third"}}})}})),
       "back/forward cache blocked: unload handler; no-store"},
      {"no actionable row",
       said(bfcache({{"bf-cache", table({{{"failureType", "Circumstantial"}}})}})), ""},
      {"one deprecation", said(deprecations(table({{{"value", "Event.path"}}}))),
       "1 deprecated API: Event.path"},
      {"four counted, first quoted",
       said(deprecations(table({{{"value", "a"}}, {{"value", "b"}}}, 4))), "4 deprecated APIs: a"},
  });
}

TEST(CoreWebVitals, FieldDecidesLabOnlyReviews) {
  // A metric without a value gets no audit record at all, which is different from a record with a
  // value of 0.
  auto lab = [](std::optional<double> lcp, std::optional<double> cls) {
    Json A = Json::object();
    if (lcp) A["largest-contentful-paint"] = {{"n", *lcp}};
    if (cls) A["cumulative-layout-shift"] = {{"n", *cls}};
    return A;
  };
  // Puts the metrics under the page's own URL, where the rule looks them up. The field map is a
  // local that lives until on() has returned, so the rule can read it during the call.
  auto with = [&](Json metrics, const Json& A) {
    const Field field = {{U, std::move(metrics)}};
    return on(weight(field), A);
  };
  // No entry for the page, which makes the rule fall back to lab values for both LCP and CLS.
  const Field none;
  const std::string lab_only =
      " (lab only, no field data: Core Web Vitals are judged on field data)";
  // Each metric is decided on its own: a field value, good or bad, hides the lab value, and lab is
  // read only where field is missing. One failed field metric makes the whole answer a finding,
  // with lab parts just appended. If only lab values fail, the text starts with "review:" and the
  // severity is set. Without a failure, both LCP and CLS must be known for a pass, so a good INP
  // of 150 alone is "absent", while an INP of 500 alone is enough to fail. Values may come as text
  // ("0.11").
  expect_all({
      {"limits pass",
       with({{"largest_contentful_paint", 2500}, {"cumulative_layout_shift", 0.1}}, lab(1, 0)), ""},
      {"just over",
       with({{"largest_contentful_paint", 2501}, {"cumulative_layout_shift", "0.11"}}, lab(1, 0)),
       "field LCP 2.5 s; field CLS 0.11"},
      {"INP 200 passes", with({{"interaction_to_next_paint", 200}}, lab(1, 0)), ""},
      {"INP 201", with({{"interaction_to_next_paint", 201}}, lab(1, 0)), "field INP 201 ms"},
      {"INP 12345.6", with({{"interaction_to_next_paint", 12345.6}}, lab(1, 0)),
       "field INP 12,346 ms"},
      {"field LCP wins over lab",
       with({{"largest_contentful_paint", 3120}, {"cumulative_layout_shift", 0.27}},
            lab(9000, 0.9)),
       "field LCP 3.1 s; field CLS 0.27"},
      {"fail then review", with({{"cumulative_layout_shift", 0.31}}, lab(4020, 0)),
       "field CLS 0.31; lab LCP 4.0 s"},
      {"good field LCP, lab CLS", with({{"largest_contentful_paint", 1000}}, lab(1, 0.2)),
       "review: lab CLS 0.20" + lab_only + "|review"},
      {"lab only", on(weight(none), lab(4020, 0.25)),
       "review: lab LCP 4.0 s; lab CLS 0.25" + lab_only + "|review"},
      {"lab only passes", on(weight(none), lab(1800, 0.05)), ""},
      {"LCP audit in error",
       on(weight(none), Json{{"largest-contentful-paint", {{"m", "error"}}},
                             {"cumulative-layout-shift", {{"n", 0.05}}}}),
       "absent"},
      {"field INP alone", with({{"interaction_to_next_paint", 500}}, Json::object()),
       "field INP 500 ms"},
      {"good INP alone", with({{"interaction_to_next_paint", 150}}, Json::object()), "absent"},
  });
}

TEST(Savings, RenderBlocking) {
  auto blocking_of = [](Json a) { return said(blocking(a)); };
  Json three = table({{{"url", "https://s.test/a.css"}}, {{"url", "b"}}, {{"url", "c"}}});
  // Any score below 1 will do here; together with the rows it makes the audit a finding.
  three["s"] = 0.5;
  // An empty display value must not leave an empty pair of brackets in the evidence.
  three["d"] = "";
  Json shown = three;
  shown["d"] = "Est savings of 300 ms";
  // A finding needs both a score below 1 and at least one row. Rows with a score of 1, a score of
  // 0 without rows, and rows without any score all pass, and none of them is "absent".
  expect_all({
      {"score 1 passes", blocking_of(Json{{"s", 1}, {"x", three["x"]}}), ""},
      {"score 0 no rows", blocking_of({{"s", 0}}), ""},
      {"no score", blocking_of(table({{{"url", "a"}}})), ""},
      {"three with empty display", blocking_of(three),
       "3 render-blocking requests, first https://s.test/a.css"},
      {"display value", blocking_of(shown),
       "3 render-blocking requests, first https://s.test/a.css (Est savings of 300 ms)"},
  });
}

}  // namespace
}  // namespace zelto::checks::lighthouse_group
