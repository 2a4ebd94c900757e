// The Search Console checks of clicks against the crawl, the device split
// and the pages without impressions.
#include <fstream>

#include "connected_fixture.h"

namespace zelto::checks::connected {
namespace {

constexpr const char* WHY = "Search Console, 2026-11-01 to 2026-11-28";
const std::string CLOSE = std::string(" (") + WHY + ")";

using Found = std::map<std::string, std::string>;

TEST_F(Connected, WithoutSearchConsoleEveryIdSaysWhy) {
  page("/");
  page("/a/");
  page("/b/");
  auto out = audit();
  ASSERT_EQ(out.size(), 30u);
  for (const std::string& id : GSC) {
    EXPECT_EQ(out[id], (Final{{}, 0, 3, "not connected: this crawl holds no gsc data"})) << id;
  }
  for (const std::string& id : GA4) {
    EXPECT_EQ(out[id], (Final{{}, 0, 3, "not connected: this crawl holds no ga4 data"})) << id;
  }
  for (const std::string& id : BING) {
    EXPECT_EQ(out[id], (Final{{}, 0, 1, "not connected: this crawl holds no bing data"})) << id;
  }
}

TEST_F(Connected, ANotConnectedStatusWinsOverStoredRows) {
  clicks("/", 3);
  setting("source_gsc", "not connected: sign in to Google in Connections");
  auto out = audit();
  EXPECT_EQ(out["OR-003"], (Final{{}, 0, 1, "not connected: sign in to Google in Connections"}))
      << "no HTML pages count as one";
}

TEST_F(Connected, ClickedPagesAreHeldAgainstWhatTheCrawlAndTheProbesSaw) {
  setting("source_gsc", WHY);
  page("/");
  page("/canon/", 200, "/other/");
  page("/self/", 200, "/self/");
  page("/noindex/", 200, "", "noindex");
  page("/moved/", 301, "/other/");
  page("/forbidden/", 403);
  page("/gone/", 404);
  probe("/probe-301/", 301);
  probe("/probe-403/", 403);
  probe("/probe-410/", 410);
  probe("/probe-200/", 200);
  probe("/probe-failed/", 0);
  for (const char* p :
       {"/", "/canon/", "/self/", "/noindex/", "/moved/", "/forbidden/", "/gone/", "/probe-301/",
        "/probe-403/", "/probe-410/", "/probe-200/", "/probe-failed/", "/unknown/"}) {
    clicks(p, 5);
    link("/", p);
  }
  clicks("/private/plans/", 1000);
  clicks("/zero/", 0);
  clicks("https://elsewhere.test/x/", 7);
  auto out = audit();
  auto ev = [](const std::string& label) { return label + ", 5 clicks in Search Console"; };
  EXPECT_EQ(found(out["OR-003"]), (Found{{"/canon/", ev("canonicalized")}}));
  EXPECT_EQ(found(out["OR-005"]),
            (Found{{"/forbidden/", ev("answers 403")}, {"/probe-403/", ev("answers 403")}}));
  EXPECT_EQ(found(out["OR-008"]), (Found{{"/noindex/", ev("noindex")}}));
  EXPECT_EQ(found(out["OR-009"]),
            (Found{{"/gone/", ev("answers 4xx")}, {"/probe-410/", ev("answers 4xx")}}));
  EXPECT_EQ(found(out["OR-014"]),
            (Found{{"/moved/", ev("redirects")}, {"/probe-301/", ev("redirects")}}));
  // 15 pages with clicks: the crawl's 7 and 4 answered probes are known;
  // the failed probe, the unknown page, the disallowed page and the other
  // site's page are not.
  EXPECT_EQ(out["OR-014"].judged, 11);
  EXPECT_EQ(out["OR-014"].not_checkable, 4);
  EXPECT_EQ(out["OR-014"].needs, "Search Console clicks + the crawl" + CLOSE);
  EXPECT_EQ(
      found(out["OR-004"]),
      (Found{{"/private/plans/", "disallowed by robots.txt, 1,000 clicks in Search Console"}}));
  EXPECT_EQ(out["OR-004"].judged, 15);
  EXPECT_EQ(out["OR-004"].needs, "Search Console clicks + robots.txt" + CLOSE);
  EXPECT_EQ(
      found(out["OR-012"]),
      (Found{{"/private/plans/", "no internal link reaches it, 1,000 clicks in Search Console"}}))
      << "the start page, linked pages and other sites are never orphans";
  EXPECT_EQ(out["OR-012"].needs, "Search Console clicks + links" + CLOSE);
}

TEST_F(Connected, OrphansAreNotJudgedWithoutLinks) {
  setting("source_gsc", WHY);
  page("/");
  clicks("/lost/", 3);
  EXPECT_EQ(audit()["OR-012"],
            (Final{{}, 0, 1, "links of a full crawl (this crawl kept no links)"}));
}

TEST_F(Connected, OrphansAreNotJudgedWhenTheCrawlLeftAddressesUnfetched) {
  setting("source_gsc", WHY);
  page("/");
  link("/", "/");
  clicks("/lost/", 3);
  clicks("/found/", 2);
  std::ofstream(stored_.run / "ledger.json")
      << R"({"states": {"queued": 3, "fetching": 2, "fetched": 9}})";
  EXPECT_EQ(audit()["OR-012"],
            (Final{{},
                   0,
                   2,
                   "links of a full crawl (this crawl stopped with 5 addresses not fetched: the "
                   "pages that link to them may be among them)"}));
}

TEST_F(Connected, ClicksFromOneDeviceOnly) {
  setting("source_gsc", WHY);
  page("/");
  auto device = [&](const std::string& path, const std::string& name, int n) {
    row("page_device", SITE + path + "|" + name, Json{{"clicks", n}, {"impressions", 50}});
  };
  device("/ten-mobile/", "MOBILE", 10);
  device("/nine-mobile/", "MOBILE", 9);
  device("/both/", "MOBILE", 40);
  device("/both/", "DESKTOP", 1);
  device("/desk/", "desktop", 1234);
  device("/tablet/", "TABLET", 90);
  device("/a|b/", "Mobile", 12);
  auto out = audit();
  EXPECT_EQ(
      found(out["OR-018"]),
      (Found{{"/ten-mobile/", "0 desktop clicks, 10 mobile clicks"},
             {normal(SITE + "/a|b/").substr(SITE.size()), "0 desktop clicks, 12 mobile clicks"}}))
      << "a key is split at its last bar, the device matched in any case";
  EXPECT_EQ(found(out["OR-010"]), (Found{{"/desk/", "0 mobile clicks, 1,234 desktop clicks"}}));
  EXPECT_EQ(out["OR-018"].judged, 6);
  EXPECT_EQ(
      out["OR-018"].needs,
      "Search Console clicks by device, pages with 10 or more clicks on the other device" + CLOSE);
}

TEST_F(Connected, AFailedDeviceReportIsNotCheckable) {
  setting("source_gsc", WHY);
  setting("source_gsc_failed", ",page-device,,appearance");
  setting("source_gsc_file", "export.zip");
  page("/");
  clicks("/", 4);
  auto out = audit();
  Final want{{}, 0, 1, "Search Console clicks by device (not in the imported file)" + CLOSE};
  EXPECT_EQ(out["OR-018"], want);
  EXPECT_EQ(out["OR-010"], want);
}

// A read again in place whose device report failed beside the earlier
// read's rows: both device checks judge the kept rows, and say whose they
// are, as the source's line says they are kept.
TEST_F(Connected, ADeviceReportKeptFromTheEarlierReadIsJudgedOnItsRows) {
  const std::string reason =
      "it answered 403 (the account or key may not read it); the earlier read's rows of it are "
      "kept";
  setting("source_gsc", WHY);
  setting("source_gsc_failed", "page-device");
  setting(
      "source_gsc_parts",
      Json{{"page-device", {{"name", "clicks by device"}, {"outcome", "kept"}, {"reason", reason}}},
           {"appearance", {{"name", "search appearance"}, {"outcome", "read"}}}}
          .dump());
  page("/");
  row("page_device", SITE + "/ten-mobile/|MOBILE", Json{{"clicks", 10}, {"impressions", 50}});
  row("page_device", SITE + "/desk/|DESKTOP", Json{{"clicks", 12}, {"impressions", 50}});
  auto out = audit();
  EXPECT_EQ(found(out["OR-018"]), (Found{{"/ten-mobile/", "0 desktop clicks, 10 mobile clicks"}}));
  EXPECT_EQ(found(out["OR-010"]), (Found{{"/desk/", "0 mobile clicks, 12 desktop clicks"}}));
  for (const char* id : {"OR-018", "OR-010"}) {
    EXPECT_EQ(out[id].judged, 2) << id;
    EXPECT_EQ(out[id].not_checkable, 0) << id;
    EXPECT_EQ(out[id].needs,
              "Search Console clicks by device, pages with 10 or more clicks on the other device" +
                  CLOSE +
                  "; clicks by device of the earlier read, as the last read of them failed (" +
                  reason + ")")
        << id;
  }
}

TEST_F(Connected, IndexablePagesWithoutImpressions) {
  setting("source_gsc", WHY);
  page("/");
  page("/seen/");
  page("/zero/");
  page("/noindex/", 200, "", "noindex");
  clicks("/", 3, 40);
  clicks("/seen/", 0, 12);
  clicks("/zero/", 0, 0);
  clicks("/noindex/", 0, 0);
  auto out = audit();
  const std::string text =
      "indexable, not in Search Console's page report for the date range (on a large site "
      "Search Console can leave out pages with few impressions)";
  EXPECT_EQ(found(out["OR-022"]), (Found{{"/zero/", text}}));
  EXPECT_EQ(out["OR-022"].judged, 3);
  EXPECT_EQ(out["OR-022"].needs, "Search Console impressions" + CLOSE);
}

TEST_F(Connected, ACappedExportLeavesNoTrafficUnjudged) {
  setting("source_gsc", WHY);
  setting("source_gsc_capped", "1");
  page("/");
  page("/a/");
  clicks("/", 3);
  auto out = audit();
  EXPECT_EQ(out["OR-022"].judged, 0);
  EXPECT_EQ(out["OR-022"].not_checkable, 2);
  EXPECT_TRUE(out["OR-022"].needs.starts_with("every page of Search Console's page report"));
}

}  // namespace
}  // namespace zelto::checks::connected
