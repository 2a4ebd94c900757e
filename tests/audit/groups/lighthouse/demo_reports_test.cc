// Reports the pinned Lighthouse made of three demo pages (kept in
// reports/, with the screenshots and request lists that the stored form
// drops anyway taken out), imported by the Lighthouse job as saved
// reports, judged by the whole group.
#include <gtest/gtest.h>

#include <map>

#include "audit/groups/lighthouse/lighthouse.h"
#include "sources/lighthouse/lighthouse.h"
#include "stored_crawl.h"

namespace zelto::checks::lighthouse_group {
namespace {

TEST(DemoReports, EveryIdIsAnsweredFromRealReports) {
  testing::StoredCrawl s("http://demo.test/");
  for (const char* path : {"/", "/shop/", "/blog/"})
    s.page({.url = std::string("http://demo.test") + path, .html = "<title>t</title>"});
  s.save();
  ::testing::internal::CaptureStdout();
  lighthouse::main({.run = s.run, .reports = std::filesystem::path(ZELTO_TEST_DATA) / "reports"});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "3 saved Lighthouse reports read from " ZELTO_TEST_DATA "/reports\n");
  Crawl c(s.run);
  std::map<std::string, Final> got;
  for (auto& [id, o] : run(c)) got[id] = resolve(o);
  ASSERT_EQ(got.size(), EXPECT.size());
  for (const auto& [id, phrase] : EXPECT) {
    ASSERT_TRUE(got.count(id)) << id;
    const Final& f = got[id];
    if (id == "TE-037" || id == "TE-043") {
      EXPECT_EQ(f.judged, 0) << id;
      EXPECT_EQ(f.needs,
                "Lighthouse on 3 sampled pages (the Lighthouse reports have no "
                "webmcp-registered-tools audit: a Lighthouse before 13.5, or imported reports)")
          << id;
      continue;
    }
    // Every other check judged the three pages or named what it lacked.
    EXPECT_EQ(f.judged + f.not_checkable, id == "TE-017B" ? 3 + f.not_checkable : 3) << id;
    if (f.judged < 3) {
      EXPECT_NE(f.needs.find("Lighthouse could not run"), std::string::npos) << id;
    }
    for (const Finding& x : f.findings)
      EXPECT_NE(x.evidence.find(" (Lighthouse, page family imported)"), std::string::npos)
          << id << ": " << x.evidence;
  }
  // What the demo really shows: its stylesheet blocks the first render, and
  // the shop's product image (its LCP element) has no fetchpriority=high.
  EXPECT_TRUE(got["PE-075"].findings.empty());
  ASSERT_EQ(got["PE-012"].findings.size(), 3u);
  EXPECT_EQ(
      got["PE-012"].findings[0].evidence.rfind(
          "1 render-blocking request, first http://demo.test/assets/site.css (Est savings of", 0),
      0u);
  ASSERT_EQ(got["PE-019"].findings.size(), 1u);
  EXPECT_EQ(got["PE-019"].findings[0].url, "http://demo.test/shop/");
  EXPECT_EQ(got["PE-019"].findings[0].evidence,
            "LCP image: no fetchpriority=high (Lighthouse, page family imported)");
}

}  // namespace
}  // namespace zelto::checks::lighthouse_group
