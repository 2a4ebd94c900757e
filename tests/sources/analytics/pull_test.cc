// The Analytics pull over a real crawl database against the Google
// stand-in: six reports paged by rowCount, their rows and keys, and the
// status lines of every way the pull ends.
#include "../pull_fixture.h"
#include "sources/analytics/analytics.h"
#include "sources/client/source_names.h"

namespace zelto::ga4 {
namespace {

constexpr const char* ORGANIC = "landingPage/sessionDefaultChannelGroup";

class Pull : public sources::testing::PullFixture {
 protected:
  std::string start_url() const override { return "https://example.com/shop/"; }
  // Hides the fixture's start and fills in the flag, so the tests pass just the script for the
  // reports.
  void start(const Json& ga4 = Json::object(), const std::string& refresh = "refresh-1") {
    PullFixture::start("--ga4", ga4, refresh);
  }
  void pull(std::vector<std::string> args = {"--property", "123"}, sources::CallsOptions o = {}) {
    OptionParser p("t");
    p.option("--property", "", {.default_value = ""});
    p.option("--days", "", {.default_value = "90", .type = OptionType::Int});
    // Set after the caller's options arrive, so no test waits for real, whatever options it
    // passes.
    o.pause = [](double) {};
    sources::Calls calls(std::move(o));
    ga4(*db_, dir_.string(), p.parse(args), calls);
  }
  std::int64_t count(const std::string& kind) { return PullFixture::count("ga4", kind); }
  // The key and the data of the first stored row, joined by a blank; rowid order is the order of
  // insertion. Empty if the kind has no rows.
  std::string first_row(const std::string& kind) {
    auto r = db_->query(
        "SELECT key, data FROM source_rows WHERE source='ga4' AND kind=? ORDER BY rowid LIMIT 1",
        {kind});
    return r.empty() ? "" : r[0][0].as_text() + " " + r[0][1].as_text();
  }
};

TEST_F(Pull, ReadsTheSixReportsPagedByRowCount) {
  // At 100,000 rows a page, 250,000 rows need three requests, with offsets 0, 100000 and 200000;
  // the last page holds 50,000.
  start({{"rows", {{ORGANIC, 250000}}}});
  sign_in();
  // A kind that none of the six reports writes, so it can vanish only if the pull clears by source
  // and not kind by kind.
  sources::put(*db_, "ga4", "imported_kind", "x", Json::object());
  pull();
  EXPECT_EQ(count("landing_organic"), 250000);
  for (const char* kind : {"landing_ai", "daily_organic", "scroll", "views", "landing_country"}) {
    EXPECT_EQ(count(kind), 3) << kind;
  }
  EXPECT_EQ(count("imported_kind"), 0) << "every ga4 row of an earlier run goes";
  // The same 90 days that pull takes as its default, so the dates in the status line and in the
  // request can be computed here.
  auto [d0, d1] = sources::dates(90);
  EXPECT_EQ(setting("source_ga4"),
            "property 123, " + d0 + " to " + d1 + ": 250,000 organic landing pages");
  EXPECT_EQ(setting("source_ga4_failed"), "");

  auto asked = report_requests();
  std::vector<long long> offsets;
  for (auto& r : asked) {
    // One dimension, a plain value filter and five metrics together single out the pages of the
    // landing_organic report.
    if (r["report"] == ORGANIC && r["json"]["dimensions"].size() == 1 &&
        r["json"]["dimensionFilter"]["filter"]["stringFilter"].contains("value") &&
        r["json"]["metrics"].size() == 5) {
      offsets.push_back(r["json"]["offset"].get<long long>());
    }
  }
  EXPECT_EQ(offsets, (std::vector<long long>{0, 100000, 200000}));
  EXPECT_EQ(asked[0]["path"], "/v1beta/properties/123:runReport");
  EXPECT_TRUE(asked[0]["authorization"].get<std::string>().starts_with("Bearer tok-"));
  // Compared as text, so the order of the members counts as well as their values.
  EXPECT_EQ(dumps(asked[0]["json"]),
            dumps(Json{{"dateRanges", {{{"startDate", d0}, {"endDate", d1}}}},
                       {"dimensions", {{{"name", "landingPage"}}}},
                       {"metrics",
                        {{{"name", "sessions"}},
                         {{"name", "engagedSessions"}},
                         {{"name", "userEngagementDuration"}},
                         {{"name", "keyEvents"}},
                         {{"name", "bounceRate"}}}},
                       {"limit", 100000},
                       {"offset", 0},
                       {"dimensionFilter",
                        {{"filter",
                          {{"fieldName", "sessionDefaultChannelGroup"},
                           {"stringFilter", {{"value", "Organic Search"}}}}}}}}));
  // Requests 0 to 2 are the three pages of the first report, so 3 is the second report and 4 the
  // third.
  Json ai = asked[3]["json"]["dimensionFilter"]["filter"];
  EXPECT_EQ(ai["fieldName"], "sessionSource");
  EXPECT_EQ(ai["stringFilter"]["matchType"], "FULL_REGEXP");
  EXPECT_TRUE(ai["stringFilter"]["value"].get<std::string>().starts_with(".*(chatgpt\\.com|"));
  Json daily = asked[4]["json"];
  EXPECT_EQ(daily.items().begin().key(), "dateRanges");
  EXPECT_EQ((--daily.end()).key(), "keepEmptyRows") << "the extra member comes last";

  // The landing page /p0?x=1 begins with a slash, so it joins the host and not the /shop/ folder
  // of the start address. The metrics are stored as floating-point numbers.
  EXPECT_EQ(first_row("landing_organic"),
            R"(https://example.com/p0?x=1 {"sessions": 0.0, "engagedSessions": 0.0, )"
            R"("userEngagementDuration": 0.0, "keyEvents": 0.0, "bounceRate": 0.0})");
  EXPECT_EQ(first_row("daily_organic"), R"(20260101 {"sessions": 0.0})");
  // A report with two dimensions joins them into one key with a bar: the page, then the country.
  EXPECT_EQ(first_row("landing_country"),
            R"(https://example.com/p0?x=1|DE {"sessions": 0.0, "keyEvents": 0.0})");
}

TEST_F(Pull, ARefusedFirstReportKeepsTheRowsAndAsksNoMore) {
  start({{"fail", {{ORGANIC, 403}}}});
  sign_in();
  // One row stands for an earlier read; it is the "1 rows" in the message below.
  sources::put(*db_, "ga4", "views", "old", Json::object());
  // The list of failed reports describes the earlier read. Its rows stay, so the list must stay
  // with them.
  sources::setting(*db_, "source_ga4_failed", "earlier");
  pull();
  EXPECT_EQ(setting("source_ga4"),
            "the last read failed: Google Analytics answered 403 (the account or key may not read "
            "it) for property 123; check the account and the property in Settings, Connections, "
            "then run the checks again (the 1 rows of the earlier read are kept, and the checks "
            "use them)");
  EXPECT_EQ(count("views"), 1);
  EXPECT_EQ(setting("source_ga4_failed"), "earlier");
  // A single request: the 403 is not tried again, and the other five reports are not asked for.
  EXPECT_EQ(report_requests().size(), 1u);
}

TEST_F(Pull, FailedAndGroupedReportsAreNamed) {
  // The failure for pagePath does not touch pagePath/eventName, which is a report of its own:
  // views fails while scroll still delivers its 3 rows, marked as grouped.
  start({{"fail", {{"pagePath", 500}}}, {"lossy", {ORGANIC, "pagePath/eventName"}}});
  sign_in();
  pull();
  EXPECT_EQ(setting("source_ga4_failed"), "views");
  EXPECT_EQ(count("views"), 0);
  EXPECT_EQ(count("scroll"), 3);
  EXPECT_TRUE(
      setting("source_ga4")
          .ends_with(
              ": 3 organic landing pages (GA4 grouped some rows as (other) in: landing-organic, "
              "scroll)"))
      << setting("source_ga4");
}

TEST_F(Pull, NotConnectedLines) {
  start();
  sources::put(*db_, "ga4", "views", "kept", Json::object());
  // First without a property, then with one but without an account. The property is asked for
  // first, and the second message names both steps.
  pull({});
  EXPECT_EQ(setting("source_ga4"),
            "not connected: choose the site's GA4 property in Settings, Connections");
  pull();
  EXPECT_EQ(setting("source_ga4"),
            "not connected: connect Google in Settings, Connections, and choose the site's GA4 "
            "property");
  // A pull that cannot begin must leave the earlier rows alone.
  EXPECT_EQ(count("views"), 1);
  EXPECT_TRUE(report_requests().empty());
}

TEST_F(Pull, ThePropertyIsEncodedIntoThePath) {
  start();
  sign_in();
  // The slash becomes %2F and the blank %20, so the property stays one path segment; a bare slash
  // would split it in two.
  pull({"--property", "12/3 4"});
  EXPECT_EQ(report_requests()[0]["path"], "/v1beta/properties/12%2F3%204:runReport");
}

TEST_F(Pull, AReplayNeedsNoAccountAndJoinsPathsToTheStart) {
  auto replay = dir_ / "replay";
  std::filesystem::create_directories(replay);
  // The file is named after the report, with hyphens. It holds one metric of the five and a null
  // metadata member, and both must be accepted.
  write_atomic(replay / "ga4-landing-organic.json", R"json({
    "metricHeaders": [{"name": "sessions"}],
    "rows": [{"dimensionValues": [{"value": "/a?b=1"}], "metricValues": [{"value": "12"}]},
             {"dimensionValues": [{"value": "(not set)"}], "metricValues": [{"value": "0.4521"}]}],
    "rowCount": 2, "metadata": null})json");
  // Neither start nor sign_in was called: the answers come from the directory alone.
  pull({"--property", "123"}, {.recorded = replay});
  auto rows = db_->query("SELECT key, data FROM source_rows WHERE kind='landing_organic'");
  ASSERT_EQ(rows.size(), 2u);
  // The value "12" is text in the answer and is stored as the number 12.0.
  EXPECT_EQ(rows[0][0].as_text() + " " + rows[0][1].as_text(),
            R"(https://example.com/a?b=1 {"sessions": 12.0})");
  // Without a leading slash the value is joined to the start address, so it lands under /shop/.
  EXPECT_EQ(rows[1][0].as_text(), "https://example.com/shop/(not set)");
  // The five reports without a file count as failed. They are listed in the order they are read,
  // and the first report's rows are kept all the same.
  EXPECT_EQ(setting("source_ga4_failed"), "landing-ai,daily-organic,scroll,views,landing-country");
}

}  // namespace
}  // namespace zelto::ga4
