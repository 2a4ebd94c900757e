// The site's daily organic sessions, its AI-referred visits, scroll depth
// and AI-referred engagement in Analytics 4.
#include <chrono>
#include <cstdio>

#include "connected_fixture.h"

namespace zelto::checks::connected {
namespace {

using Found = std::map<std::string, std::string>;

std::string day(int offset_from_jan1_2024) {
  using namespace std::chrono;
  year_month_day d{sys_days{2024y / 1 / 1} + days{offset_from_jan1_2024}};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

class Traffic : public Connected {
 protected:
  void ga4(const std::string& why) {
    setting("source_ga4", why);
    page("/");
  }
  void daily(int offset, double sessions) {
    row("daily_organic", day(offset), Json{{"sessions", sessions}}, "ga4");
  }
  void landing(const std::string& table, const std::string& path, double sessions, double engaged,
               double key_events = 0) {
    row(table, SITE + path,
        Json{{"sessions", sessions}, {"engagedSessions", engaged}, {"keyEvents", key_events}},
        "ga4");
  }
};

TEST_F(Traffic, ALastWeekWellBelowTheFortyDaysBefore) {
  ga4("GA4, 2024-01-01 to 2024-02-16");
  // 40 days averaging 100.4, then 7 days of 60.
  for (int i = 0; i < 40; ++i) daily(i, i == 0 ? 116 : 100);
  for (int i = 40; i < 47; ++i) daily(i, 60);
  auto out = audit();
  EXPECT_EQ(found(out["OR-026"]),
            (Found{{"/",
                    "organic sessions averaged 60 a day over the last 7 days, against 100 over "
                    "the 40 before (-40%)"}}));
  EXPECT_EQ(out["OR-026"].needs, "GA4 daily organic sessions (GA4, 2024-01-01 to 2024-02-16)");
}

TEST_F(Traffic, ExactlySeventyPercentIsNoDrop) {
  ga4("GA4 property 1");
  for (int i = 0; i < 40; ++i) daily(i, 100);
  for (int i = 40; i < 47; ++i) daily(i, 70);
  EXPECT_EQ(audit()["OR-026"], (Final{{}, 1, 0, "GA4 daily organic sessions (GA4 property 1)"}));
}

TEST_F(Traffic, NoEarlierSessionsIsNoDrop) {
  ga4("GA4 property 1");
  for (int i = 0; i < 47; ++i) daily(i, i < 40 ? 0 : 5);
  EXPECT_EQ(audit()["OR-026"], (Final{{}, 1, 0, "GA4 daily organic sessions (GA4 property 1)"}));
}

TEST_F(Traffic, MissingDaysUpToTheRangesEndCountAsZero) {
  ga4("GA4, 2024-01-01 to 2024-03-31");
  daily(0, 100);   // 1 January
  daily(60, 100);  // 1 March
  auto out = audit();
  // 91 days, the last 7 of them empty: a drop from 2.5 a day (shown to
  // the even whole number) to 0.
  EXPECT_EQ(found(out["OR-026"]),
            (Found{{"/",
                    "organic sessions averaged 0 a day over the last 7 days, against 2 over the "
                    "40 before (-100%)"}}));
}

TEST_F(Traffic, TooFewDaysAreNotCheckable) {
  ga4("GA4 property 1");
  for (int i = 0; i < 46; ++i) daily(i, 10);
  EXPECT_EQ(audit()["OR-026"], (Final{{}, 0, 1, "47 days of GA4 daily organic sessions (46 read)"}))
      << "without a range in the status nothing is filled in";
}

TEST_F(Traffic, AFailedDailyReportIsNotCheckable) {
  ga4("GA4 property 1");
  setting("source_ga4_failed", "daily-organic,landing-ai");
  setting("source_ga4_file", "ga4.csv");
  landing("landing_organic", "/", 30, 20);
  auto out = audit();
  EXPECT_EQ(
      out["OR-026"],
      (Final{{}, 0, 1, "GA4 daily organic sessions (not in the imported file) (GA4 property 1)"}));
  EXPECT_EQ(
      out["TE-004"],
      (Final{{}, 0, 1, "GA4 sessions by source (not in the imported file) (GA4 property 1)"}));
}

TEST_F(Traffic, AiReferredVisitsAgainstOrganicVisits) {
  ga4("GA4 property 1");
  landing("landing_ai", "/a/", 3, 1);
  landing("landing_ai", "/b/", 1231.6, 600, 12);
  landing("landing_organic", "/a/", 200, 150, 5);
  auto out = audit();
  EXPECT_EQ(found(out["TE-004"]),
            (Found{{"/",
                    "AI-referred: 1,235 sessions, engagement 49%, 1.0 key events per 100 "
                    "sessions; organic: engagement 75%, 2.5 key events per 100 sessions"}}));
}

TEST_F(Traffic, NoAiReferredSessions) {
  ga4("GA4 property 1");
  landing("landing_organic", "/", 30, 20);
  EXPECT_EQ(audit()["TE-004"],
            (Final{{}, 1, 0, "GA4 sessions by source (GA4 property 1): no AI-referred sessions"}));
}

TEST_F(Traffic, ScrollDepthFarBelowTheSiteMedian) {
  ga4("GA4 property 1");
  auto views = [&](const std::string& path, double n) {
    row("views", SITE + path, Json{{"screenPageViews", n}}, "ga4");
  };
  auto scrolls = [&](const std::string& path, double n) {
    row("scroll", SITE + path, Json{{"eventCount", n}}, "ga4");
  };
  views("/low/", 100);
  scrolls("/low/", 10);
  views("/mid/", 100);
  scrolls("/mid/", 50);
  views("/high/", 200);
  scrolls("/high/", 140);
  views("/unscrolled/", 50);
  views("/few-views/", 49);
  scrolls("/few-views/", 0);
  auto out = audit();
  // Ratios 0.1, 0.5, 0.7 and 0: the median is 0.3.
  EXPECT_EQ(
      found(out["TE-027"]),
      (Found{{"/low/", "10% of views reach 90% of the page, against 30% for the site"},
             {"/unscrolled/", "0% of views reach 90% of the page, against 30% for the site"}}));
  EXPECT_EQ(out["TE-027"].judged, 4) << "a page under 50 views is not judged";
}

TEST_F(Traffic, ScrollDepthNeedsScrollEvents) {
  ga4("GA4 property 1");
  row("views", SITE + "/", Json{{"screenPageViews", 80}}, "ga4");
  EXPECT_EQ(audit()["TE-027"],
            (Final{{},
                   0,
                   1,
                   "GA4 scroll events (none recorded: turn on the scroll event of enhanced "
                   "measurement) (GA4 property 1)"}));
}

TEST_F(Traffic, AiReferredVisitorsWhoEngageLess) {
  ga4("GA4 property 1");
  landing("landing_ai", "/less/", 20, 9);
  landing("landing_organic", "/less/", 20, 14);
  landing("landing_ai", "/edge/", 20, 10);
  landing("landing_organic", "/edge/", 20, 14);
  landing("landing_ai", "/few/", 19, 0);
  landing("landing_organic", "/few/", 100, 90);
  landing("landing_ai", "/no-organic/", 40, 0);
  auto out = audit();
  EXPECT_EQ(
      found(out["TE-028"]),
      (Found{{"/less/", "45% of AI-referred sessions were engaged, 70% of organic sessions"}}))
      << "0.5 is not below 0.7 - 0.2 in double precision";
  EXPECT_EQ(out["TE-028"].judged, 2);
  EXPECT_EQ(out["TE-028"].needs,
            "GA4 landing pages with 20 or more sessions from each source (GA4 property 1)");
}

}  // namespace
}  // namespace zelto::checks::connected
