// Whether the key pages are in the indexes AI answers draw on, and the
// site's search appearances.
#include "connected_fixture.h"

namespace zelto::checks::connected {
namespace {

constexpr const char* WHY = "Search Console, 2026-11-01 to 2026-11-28";
const std::string BING_TEXT =
    "no Bing impressions in Bing's page statistics (they count traffic, not the index: check it "
    "in Bing's URL Inspection)";

Json verdict(const std::string& v, const std::string& coverage = "") {
  Json s{{"verdict", v}};
  if (!coverage.empty()) s["coverageState"] = coverage;
  return Json{{"indexStatusResult", s}};
}

TEST_F(Connected, KeyPagesMissingFromGoogleOrBing) {
  setting("source_gsc", WHY);
  setting("source_bing", "Bing Webmaster Tools, last 6 months");
  page("/");
  page("/pass-no-bing/");
  page("/neutral/");
  page("/no-coverage/");
  page("/bing-one/");
  page("/uninspected/");
  for (const char* p :
       {"/pass-no-bing/", "/neutral/", "/no-coverage/", "/bing-one/", "/uninspected/"}) {
    link("/", p);
  }
  row("inspection", SITE + "/", verdict("PASS"));
  row("inspection", SITE + "/pass-no-bing/", verdict("PASS"));
  row("inspection", SITE + "/neutral/", verdict("NEUTRAL", "Crawled - currently not indexed"));
  row("inspection", SITE + "/no-coverage/", verdict("FAIL"));
  row("inspection", SITE + "/bing-one/", verdict("PASS"));
  row("page", SITE + "/", Json{{"impressions", 40}, {"clicks", 3}}, "bing");
  row("page", SITE + "/pass-no-bing/", Json{{"impressions", 0}, {"clicks", 0}}, "bing");
  row("page", "https://SHOP.test/bing-one/", Json{{"impressions", 1}, {"clicks", 0}}, "bing");
  auto out = audit();
  const Final& te = out["TE-014"];
  ASSERT_EQ(te.findings.size(), 3u);
  EXPECT_EQ(te.findings[0].url, SITE + "/neutral/");
  EXPECT_EQ(te.findings[0].evidence,
            "key page: not indexed in Google (Crawled - currently not indexed); " + BING_TEXT);
  EXPECT_EQ(te.findings[0].severity, std::nullopt);
  EXPECT_EQ(te.findings[1].evidence, "key page: not indexed in Google (FAIL); " + BING_TEXT)
      << "the verdict stands in for a missing coverage state";
  EXPECT_EQ(te.findings[2].url, SITE + "/pass-no-bing/");
  EXPECT_EQ(te.findings[2].evidence, "key page: " + BING_TEXT);
  EXPECT_EQ(te.findings[2].severity, "review") << "missing only from Bing";
  EXPECT_EQ(te.judged, 5);
  EXPECT_EQ(te.not_checkable, 1);
  EXPECT_EQ(te.needs, std::string("Search Console URL Inspection of 5 pages (") + WHY +
                          "); Bing Webmaster Tools page statistics; Perplexity is not sampled");
}

TEST_F(Connected, WithoutBingOnlyGoogleJudgesTheKeyPages) {
  setting("source_gsc", WHY);
  page("/");
  row("inspection", SITE + "/", verdict("PASS"));
  auto out = audit();
  EXPECT_TRUE(out["TE-014"].findings.empty());
  EXPECT_EQ(out["TE-014"].needs, std::string("Search Console URL Inspection of 1 pages (") + WHY +
                                     "); Bing not judged: not connected: this crawl holds no "
                                     "bing data; Perplexity is not sampled");
}

TEST_F(Connected, TheFiveSearchAppearancesWithTheMostImpressions) {
  setting("source_gsc", WHY);
  page("/");
  const std::pair<const char*, int> types[] = {{"VIDEO", 10},
                                               {"FAQ_RICH_RESULT", 300},
                                               {"REVIEW_SNIPPET", 50},
                                               {"PRODUCT_SNIPPETS", 1234567},
                                               {"AMP_ARTICLE", 50},
                                               {"RECIPE_FEATURE", 5},
                                               {"TRANSLATED_RESULT", 60}};
  for (const auto& [type, n] : types) {
    row("appearance", type, Json{{"impressions", n}, {"clicks", n == 1234567 ? 8901 : 1}});
  }
  auto out = audit();
  EXPECT_EQ(found(out["TE-031"]),
            (std::map<std::string, std::string>{
                {"/",
                 "search appearances in the date range: PRODUCT_SNIPPETS 1,234,567 impressions and "
                 "8,901 clicks, FAQ_RICH_RESULT 300 impressions and 1 clicks, TRANSLATED_RESULT 60 "
                 "impressions and 1 clicks, REVIEW_SNIPPET 50 impressions and 1 clicks, "
                 "AMP_ARTICLE 50 impressions and 1 clicks"}}))
      << "equal impressions keep the source's order";
  EXPECT_EQ(out["TE-031"].judged, 1);
}

TEST_F(Connected, AMissingAppearanceReportIsNotCheckable) {
  setting("source_gsc", WHY);
  setting("source_gsc_failed", "appearance");
  page("/");
  row("appearance", "VIDEO", Json{{"impressions", 3}, {"clicks", 1}});
  EXPECT_EQ(audit()["TE-031"],
            (Final{{},
                   0,
                   1,
                   std::string("Search Console search appearance (Search Console refused the "
                               "query) (") +
                       WHY + ")"}));
}

}  // namespace
}  // namespace zelto::checks::connected
