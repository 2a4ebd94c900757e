// The URL Inspection checks: AMP and rich result verdicts, index state,
// pages on Google with issues, and canonicals Google chose otherwise.
#include "connected_fixture.h"

namespace zelto::checks::connected {
namespace {

constexpr const char* WHY = "Search Console, 2026-11-01 to 2026-11-28";

using Found = std::map<std::string, std::string>;

Json issue(const std::string& severity, const std::string& message) {
  return Json{{"severity", severity}, {"issueMessage", message}};
}

Json index_status(const std::string& verdict, const std::string& coverage = "") {
  Json s{{"verdict", verdict}};
  if (!coverage.empty()) s["coverageState"] = coverage;
  return Json{{"indexStatusResult", s}};
}

Json with(Json record, const std::string& member, Json value) {
  record[member] = std::move(value);
  return record;
}

Json rich(const std::string& verdict, std::vector<std::pair<std::string, Json>> detected) {
  Json items = Json::array();
  for (auto& [type, issues] : detected) {
    Json item{{"issues", issues}};
    items.push_back(Json{{"richResultType", type}, {"items", Json::array({item})}});
  }
  return Json{{"verdict", verdict}, {"detectedItems", items}};
}

class Inspection : public Connected {
 protected:
  void inspect(const std::string& path, const Json& record, bool crawled = true,
               std::string robots = "") {
    if (crawled) page(path, 200, "", std::move(robots));
    row("inspection", SITE + path, record);
  }
};

TEST_F(Inspection, VerdictsOfTheInspectedPages) {
  setting("source_gsc", WHY);
  page("/");
  page("/uninspected/");
  Json pass = index_status("PASS");
  Json amp_fail{
      {"verdict", "FAIL"},
      {"issues",
       {issue("ERROR", "Missing tag"), issue("WARNING", "Slow"), issue("ERROR", "Bad attribute")}}};
  inspect("/amp-fail/", with(pass, "ampResult", amp_fail));
  inspect("/amp-fail-bare/", with(pass, "ampResult", {{"verdict", "FAIL"}}));
  inspect("/amp-partial/", with(pass, "ampResult", {{"verdict", "PARTIAL"}}));
  inspect("/amp-lower/", with(pass, "ampResult", {{"verdict", "fail"}}));
  inspect(
      "/rich-fail/",
      with(index_status("PARTIAL", "Indexed, though blocked by robots.txt"), "richResultsResult",
           rich("FAIL",
                {{"Product", Json::array({issue("ERROR", "Missing field \"price\"")})},
                 {"Breadcrumbs", Json::array({issue("WARNING", "Missing field \"item\"")})},
                 {"FAQ", Json::array({issue("ERROR", "Missing field \"acceptedAnswer\"")})}})));
  inspect("/neutral/", index_status("NEUTRAL"));
  inspect("/odd/", index_status("VERDICT_UNSPECIFIED", "Unknown"));
  inspect("/issues/",
          with(with(pass, "ampResult", {{"verdict", "FAIL"}}), "richResultsResult",
               rich("PASS", {{"Product", Json::array({issue("ERROR", std::string(150, 'x'))})},
                             {"FAQ", Json::array({issue("ERROR", "second")})}})));
  inspect("/noindex-issues/", with(pass, "ampResult", {{"verdict", "FAIL"}}), true, "noindex");
  Json canon = pass;
  canon["indexStatusResult"]["userCanonical"] = SITE + "/canon/";
  canon["indexStatusResult"]["googleCanonical"] = SITE + "/other/";
  inspect("/canon/", canon);
  Json same = pass;
  same["indexStatusResult"]["userCanonical"] = "https://SHOP.test:443/same/";
  same["indexStatusResult"]["googleCanonical"] = SITE + "/same/";
  inspect("/same/", same);
  Json only_user = pass;
  only_user["indexStatusResult"]["userCanonical"] = SITE + "/elsewhere/";
  inspect("/only-user/", only_user);
  inspect("/not-crawled/", index_status("FAIL", "Not found (404)"), false);
  auto out = audit();

  EXPECT_EQ(found(out["OR-001"]),
            (Found{{"/amp-fail/", "AMP verdict FAIL: Missing tag; Bad attribute"},
                   {"/amp-fail-bare/", "AMP verdict FAIL: "},
                   {"/issues/", "AMP verdict FAIL: "},
                   {"/noindex-issues/", "AMP verdict FAIL: "}}));
  // 13 inspected (one the crawl never fetched), 13 indexable (the start
  // page and one page not inspected among them, the noindex page not).
  EXPECT_EQ(out["OR-001"].judged, 13);
  EXPECT_EQ(out["OR-001"].not_checkable, 0);
  EXPECT_EQ(out["OR-001"].needs,
            std::string("Search Console URL Inspection of 13 pages (") + WHY + ")");
  EXPECT_EQ(found(out["OR-015"]),
            (Found{{"/rich-fail/",
                    "rich result verdict FAIL: Product: Missing field \"price\"; FAQ: Missing "
                    "field \"acceptedAnswer\""}}));
  EXPECT_EQ(found(out["OR-007"]),
            (Found{{"/rich-fail/",
                    "indexable, but URL Inspection says Valid with warnings: Indexed, though "
                    "blocked by robots.txt"},
                   {"/neutral/", "indexable, but URL Inspection says Excluded: "},
                   {"/odd/", "indexable, but URL Inspection says VERDICT_UNSPECIFIED: Unknown"}}))
      << "a page the crawl did not find indexable is not judged";
  EXPECT_EQ(out["OR-007"].judged, 11);
  EXPECT_EQ(out["OR-007"].not_checkable, 2);
  EXPECT_EQ(found(out["OR-016"]), (Found{{"/neutral/", "not on Google (Excluded): "}}));
  EXPECT_EQ(found(out["OR-017"]),
            (Found{{"/amp-fail/", "on Google, with AMP errors"},
                   {"/amp-fail-bare/", "on Google, with AMP errors"},
                   {"/issues/", "on Google, with AMP errors; rich result errors: Product: " +
                                    std::string(91, 'x')},
                   {"/noindex-issues/", "on Google, with AMP errors"}}))
      << "every inspected page is judged, the first rich error cut to 100 characters";
  EXPECT_EQ(out["OR-017"].judged, 13);
  EXPECT_EQ(
      found(out["OR-025"]),
      (Found{{"/canon/", "you declare " + SITE + "/canon/, Google chose " + SITE + "/other/"}}));
}

TEST_F(Inspection, NoInspectionLeavesEveryIndexablePageUnjudged) {
  setting("source_gsc", WHY);
  page("/");
  page("/a/");
  clicks("/", 3);
  auto out = audit();
  for (const char* id : {"OR-001", "OR-015", "OR-007", "OR-016", "OR-017", "OR-025"}) {
    EXPECT_EQ(out[id], (Final{{},
                              0,
                              2,
                              std::string("Search Console URL Inspection of 0 pages (") + WHY + ")",
                              {{"", Unread::ONLY}}}))
        << id;
  }
}

TEST_F(Inspection, TheJoinedMessagesAreCutByCharacters) {
  setting("source_gsc", WHY);
  std::string long_message;
  for (int i = 0; i < 100; ++i) long_message += "\xc3\xa9";  // 100 characters, 200 bytes
  inspect("/p/", {{"ampResult",
                   {{"verdict", "FAIL"},
                    {"issues", {issue("ERROR", long_message), issue("ERROR", long_message)}}}}});
  auto out = audit();
  std::string want = "AMP verdict FAIL: " + long_message + "; ";
  for (int i = 0; i < 78; ++i) want += "\xc3\xa9";
  EXPECT_EQ(found(out["OR-001"]), (Found{{"/p/", want}}));
}

}  // namespace
}  // namespace zelto::checks::connected
