// Organic landing pages in Analytics 4: short engagement and high bounce
// rates, rows of one page folded by their address without query or
// fragment.
#include "connected_fixture.h"

namespace zelto::checks::connected {
namespace {

constexpr const char* WHY = "GA4 property 123, 2026-11-01 to 2026-11-28";

class Analytics : public Connected {
 protected:
  void landing(const std::string& key, double sessions, double duration, double bounce,
               double key_events = 0) {
    row("landing_organic", key,
        Json{{"sessions", sessions},
             {"engagedSessions", sessions / 2},
             {"userEngagementDuration", duration},
             {"keyEvents", key_events},
             {"bounceRate", bounce}},
        "ga4");
  }
};

TEST_F(Analytics, EngagementAndBounceOfOrganicLandingPages) {
  setting("source_ga4", WHY);
  page("/");
  landing(SITE + "/merged/?utm_source=x", 6, 6 * 30, 0.1);
  landing(SITE + "/merged/#top", 5, 5 * 30, 0.1);
  landing(SITE + "/ten-seconds/", 10, 100, 0.2);
  landing(SITE + "/just-over/", 10, 100.1, 0.2);
  landing(SITE + "/half/", 1234, 1234 * 8.5, 0.8);
  landing(SITE + "/weighted/", 10, 500, 1.0);
  landing(SITE + "/weighted/?p=2", 30, 1500, 0.6);
  landing(SITE + "/below/", 12, 600, 0.79);
  landing(SITE + "/few/", 9, 0, 1.0);
  landing(SITE + "/none/", 0, 0, 0);
  landing(SITE + "/(not set)", 50, 0, 1.0);
  landing("not an address", 20, 20, 0.9);
  auto out = audit();
  using Found = std::map<std::string, std::string>;
  EXPECT_EQ(found(out["OR-002"]),
            (Found{{"/ten-seconds/", "10 s average engagement over 10 organic sessions"},
                   {"/half/", "8 s average engagement over 1,234 organic sessions"},
                   {"not an address", "1 s average engagement over 20 organic sessions"}}));
  EXPECT_EQ(found(out["OR-006"]),
            (Found{{"/half/", "bounce rate 80% over 1,234 organic sessions"},
                   {"not an address", "bounce rate 90% over 20 organic sessions"}}))
      << "10 sessions at 1.0 and 30 at 0.6 merge to 0.7";
  // merged, ten-seconds, just-over, half, weighted, below, not an address.
  EXPECT_EQ(out["OR-002"].judged, 7);
  EXPECT_EQ(out["OR-002"].not_checkable, 1) << "the page with 9 sessions";
  EXPECT_EQ(out["OR-006"].needs,
            std::string("GA4 organic landing pages with 10 or more sessions (") + WHY + ")");
}

TEST_F(Analytics, ImportedPagesWithoutTheirEngagementTimeAreNotJudgedAsZero) {
  setting("source_ga4", WHY);
  page("/");
  row("landing_organic", SITE + "/imported/", Json{{"sessions", 40.0}, {"bounceRate", 0.2}}, "ga4");
  landing(SITE + "/short/", 20, 40, 0.1);
  auto out = audit();
  EXPECT_EQ(found(out["OR-002"]),
            (std::map<std::string, std::string>{
                {"/short/", "2 s average engagement over 20 organic sessions"}}))
      << "no \"0 s average engagement\" for the page whose time is unknown";
  EXPECT_EQ(out["OR-002"].judged, 1);
  EXPECT_EQ(out["OR-002"].not_checkable, 1);
  EXPECT_NE(out["OR-002"].needs.find("1 pages without their engagement time"), std::string::npos)
      << out["OR-002"].needs;
  EXPECT_EQ(out["OR-006"].judged, 2) << "the bounce rate is known for both";
}

// Analytics' default landing-page export has no bounce rate: such a page's
// rate is unknown, not 0 %, and a page folded from a row with it and a row
// without it is unknown too.
TEST_F(Analytics, ImportedPagesWithoutTheirBounceRateAreNotJudgedAsZero) {
  setting("source_ga4", WHY);
  page("/");
  row("landing_organic", SITE + "/exported/",
      Json{{"sessions", 40.0}, {"engagedSessions", 4.0}, {"keyEvents", 0.0}}, "ga4");
  row("landing_organic", SITE + "/folded/", Json{{"sessions", 20.0}, {"bounceRate", 0.9}}, "ga4");
  row("landing_organic", SITE + "/folded/?p=2", Json{{"sessions", 20.0}}, "ga4");
  landing(SITE + "/bouncy/", 20, 400, 0.95);
  auto out = audit();
  EXPECT_EQ(found(out["OR-006"]), (std::map<std::string, std::string>{
                                      {"/bouncy/", "bounce rate 95% over 20 organic sessions"}}));
  EXPECT_EQ(out["OR-006"].judged, 1);
  EXPECT_EQ(out["OR-006"].not_checkable, 2) << "the exported and the folded page";
  EXPECT_NE(out["OR-006"].needs.find("2 pages without their bounce rate (the imported file has no "
                                     "bounce rate column"),
            std::string::npos)
      << out["OR-006"].needs;
}

TEST_F(Analytics, NoLandingRowsJudgeNothing) {
  setting("source_ga4", WHY);
  page("/");
  row("landing_ai", SITE + "/", Json{{"sessions", 3.0}}, "ga4");
  auto out = audit();
  EXPECT_EQ(
      out["OR-002"],
      (Final{{},
             0,
             0,
             std::string("GA4 organic landing pages with 10 or more sessions (") + WHY + ")"}));
}

TEST_F(Analytics, FormPagesWithoutKeyEvents) {
  setting("source_ga4", WHY);
  const std::string header_search =
      "<header><form><input name=q></form></header><main><p>Tea</p></main>";
  struct Page {
    const char* path;
    std::string html;
    double sessions, key_events;
  };
  const Page pages[] = {
      {"/contact/", "<main><form><input name=email><textarea></textarea></form></main>", 1234, 0},
      {"/untyped/", "<main><form><input></form></main>", 1, 0},
      {"/with-events/", "<main><form><textarea></textarea></form></main>", 40, 3},
      {"/header-search/", header_search, 80, 0},
      {"/footer/", "<footer><form><input type=email></form></footer>", 20, 0},
      {"/nav/", "<nav><form><input type=text></form></nav>", 20, 0},
      {"/aside/", "<aside><form><textarea></textarea></form></aside>", 20, 0},
      {"/role-search/", "<main><form role=search><input type=text></form></main>", 20, 0},
      {"/hidden-only/", "<main><form><input type=hidden><input type=search></form></main>", 20, 0},
      {"/select-only/", "<main><form><select></select><button>Go</button></form></main>", 20, 0},
      {"/no-sessions/", "<main><form><textarea></textarea></form></main>", 0, 0},
  };
  for (const Page& p : pages) {
    html_page(p.path, p.html);
    landing(SITE + p.path, p.sessions, 60 * p.sessions, 0.1, p.key_events);
  }
  landing(SITE + "/not-crawled/", 30, 900, 0.1);
  auto out = audit();
  using Found = std::map<std::string, std::string>;
  EXPECT_EQ(found(out["OR-024"]),
            (Found{{"/contact/", "1,234 organic sessions, 0 key events, on a page with a form"},
                   {"/untyped/", "1 organic sessions, 0 key events, on a page with a form"}}));
  EXPECT_EQ(out["OR-024"].judged, 3) << "contact, untyped and the page with key events";
  EXPECT_EQ(out["OR-024"].not_checkable, 8) << "the other pages with sessions, crawled or not";
  EXPECT_EQ(out["OR-024"].needs,
            std::string("GA4 organic landing pages with a form (") + WHY + ")");
}

TEST_F(Analytics, NoKeyEventAnywhereLeavesFormsUnjudged) {
  setting("source_ga4", WHY);
  html_page("/contact/", "<main><form><textarea></textarea></form></main>");
  landing(SITE + "/contact/", 12, 100, 0.1);
  EXPECT_EQ(audit()["OR-024"],
            (Final{{},
                   0,
                   1,
                   std::string("key events in GA4 (none in any organic session: mark the events "
                               "that matter as key events in GA4 Admin first) (") +
                       WHY + ")"}));
}

// A live read that failed beside a kept file of AI-referred landing pages
// alone: no organic figure was read, so the checks of organic pages wait
// for the failure, and the AI-referred visits are told without an organic
// comparison, never against 0 %.
TEST_F(Analytics, AFailedReadBesideAnAiLandingFileReadsNoOrganicFigure) {
  const std::string failure =
      "the read failed: Google Analytics answered 401 (authError) for property 123";
  const std::string line = failure + "; imported from ai.csv: 2 AI-referred landing pages";
  setting("source_ga4", line);
  setting("source_ga4_read_failed", failure);
  setting("source_ga4_file", "ai.csv");
  setting("source_ga4_failed", "landing-organic,daily-organic,views,scroll");
  page("/");
  row("landing_ai", SITE + "/a/", Json{{"sessions", 30.0}, {"engagedSessions", 12.0}}, "ga4");
  row("landing_ai", SITE + "/b/", Json{{"sessions", 25.0}, {"engagedSessions", 10.0}}, "ga4");
  auto out = audit();
  const std::string missing =
      "GA4 organic landing pages (not read: the read failed, and the imported file does not hold "
      "it) (" +
      line + ")";
  for (const char* id : {"OR-002", "OR-006", "OR-024", "TE-028"})
    EXPECT_EQ(out[id], (Final{{}, 0, 1, missing})) << id;
  ASSERT_EQ(out["TE-004"].findings.size(), 1u);
  const std::string told = out["TE-004"].findings[0].evidence;
  EXPECT_TRUE(told.starts_with("AI-referred: 55 sessions")) << told;
  EXPECT_TRUE(told.ends_with(
      "; organic: not read: the read failed, and the imported file does not hold it"))
      << told;
}

}  // namespace
}  // namespace zelto::checks::connected
