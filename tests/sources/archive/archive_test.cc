// The months kept of a site: the period report added up from month files
// (sums, the position weighted by impressions, the period before), and
// Archive Now against the Google stand-in writing the months the crawl's
// archive loader then reads.
#include "sources/archive/archive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "../pull_fixture.h"
#include "sources/search_console/search_console.h"

namespace zelto::archive {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gives each test its own runs folder inside the scratch folder dir_, plus short helpers to write
// a month, choose a site's connection and list the month labels that are kept.
class Archive : public sources::testing::PullFixture {
 protected:
  void SetUp() override {
    PullFixture::SetUp();
    // The last argument 1 replaces a value left in the environment by an earlier test; with 0 the
    // archive could still point at that test's folder. The base SetUp has to run first, because
    // the path is built from dir_.
    setenv("ZELTO_RUNS", (dir_ / "runs").c_str(), 1);
    fs::create_directories(dir_ / "runs");
  }
  void month(Kind kind, const Json& record) { write_month(kind, "example.com", record); }
  void choose(const Json& site) {
    write_atomic(dir_ / "runs" / "_connections.json",
                 dumps(Json{{"sites", {{"example.com", site}}}}));
  }
  std::vector<std::string> labels(Kind kind) {
    std::vector<std::string> out;
    for (const Json& m : kept(kind, "www.example.com")) out.push_back(m["month"]);
    return out;
  }
};

// Builds a month record with a single day, the 1st, that carries all the month's clicks and
// impressions. A query row is text, clicks, impressions, position. The totals are passed in and
// not added up from the rows, so a caller has to keep the two in step, as January does: 6 + 4
// clicks and 60 + 40 impressions.
Json gsc_month(const char* label, bool complete, double clicks, double impressions, double position,
               const Json& queries) {
  return Json{
      {"month", label},
      {"complete", complete},
      {"extras", true},
      {"totals", {{"clicks", clicks}, {"impressions", impressions}, {"position", position}}},
      {"days", Json::array({Json::array({std::string(label) + "-01", clicks, impressions})})},
      {"pages", Json::array()},
      {"queries", queries}};
}

// One ask and the answer expected for it; `months` 0 asks for all that is kept.
struct PeriodCase {
  int months;
  double clicks;
  const char* from;
  const char* to;
  bool complete;
  Json prev_clicks;  // null: no period before
  // Columns are text, clicks, impressions, click rate, position and, when there is a period
  // before, that period's clicks. The row therefore has six entries with such a period and five
  // without.
  Json query_a;      // the row of query "a"
};

TEST_F(Archive, APeriodAddsUpItsMonthsBesideThePeriodBefore) {
  // January was kept before the later report kinds were read.
  Json january =
      gsc_month("2026-01", true, 10, 100, 4,
                Json::array({Json::array({"a", 6, 60, 3}), Json::array({"b", 4, 40, 5})}));
  // Without this mark January does not count towards `extras`, which is why the report gives 2 for
  // three kept months.
  january.erase("extras");
  month(Kind::gsc, january);
  month(Kind::gsc,
        gsc_month("2026-02", true, 20, 100, 2, Json::array({Json::array({"a", 20, 100, 2})})));
  Json march = gsc_month("2026-03", false, 5, 50, 1, Json::array({Json::array({"a", 5, 50, 1})}));
  // The partial month says itself how far it reaches; each period below ends on this day and not
  // on 31 March.
  march["to"] = "2026-03-12";
  month(Kind::gsc, march);
  // With 2 months the period is February and March, 20 + 5 clicks, and the period before is
  // January alone: one kept month is enough for a comparison even though the period has two. The
  // position of "a" is (2×100 + 1×50) / 150 = 5/3. A plain mean of the months would give 1.5, so
  // the case tells the two ways apart.
  const PeriodCase cases[] = {
      {1, 5, "2026-03-01", "2026-03-12", false, 20, Json::array({"a", 5, 50, 0.1, 1, 20})},
      {2, 25, "2026-02-01", "2026-03-12", false, 10,
       Json::array({"a", 25, 150, 25.0 / 150, 5.0 / 3, 6})},
      // All kept: no period before; "a" weighted (3×60 + 2×100 + 1×50) / 210.
      {0, 35, "2026-01-01", "2026-03-12", false, nullptr,
       Json::array({"a", 31, 210, 31.0 / 210, 430.0 / 210})},
      {3, 35, "2026-01-01", "2026-03-12", false, nullptr,
       Json::array({"a", 31, 210, 31.0 / 210, 430.0 / 210})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.months);
    Json r = report(Kind::gsc, Json{{"host", "www.Example.com"}, {"months", c.months}});
    // The list names all the kept months whatever period is asked, so it can offer the choice of
    // periods; `from` and `to` tell which of them were added up.
    EXPECT_EQ(r["months"], Json::array({"2026-01", "2026-02", "2026-03"}));
    EXPECT_EQ(r["totals"]["clicks"], c.clicks);
    EXPECT_EQ(r["from"], c.from);
    EXPECT_EQ(r["to"], c.to);
    EXPECT_EQ(r["complete"], c.complete);
    EXPECT_EQ(r["types"], Json::array({"web"}));
    EXPECT_EQ(r["extras"], 2) << "of all the months kept, whatever the period";
    if (c.prev_clicks.is_null()) {
      // The key is left out altogether, not set to null or zero, when no month lies before the
      // period.
      EXPECT_FALSE(r.contains("prev"));
    } else {
      EXPECT_EQ(r["prev"]["clicks"], c.prev_clicks);
    }
    ASSERT_FALSE(r["queries"].empty());
    // "a" is first by clicks as well as by impressions: over all three months it has 31 and 210
    // against 4 and 40 for "b".
    const Json& a = r["queries"][0];
    // Stops here on a different length, since the loop below uses the same index for both rows.
    // The length also shows whether the column for the period before is present.
    ASSERT_EQ(a.size(), c.query_a.size()) << dumps(a);
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].is_number()) {
        // Rates and weighted positions are quotients such as 430/210, so they are compared within
        // a tolerance; text has to match exactly.
        EXPECT_NEAR(a[i].get<double>(), c.query_a[i].get<double>(), 1e-9) << i;
      } else {
        EXPECT_EQ(a[i], c.query_a[i]);
      }
    }
  }
  // The summaries of the history view.
  Json got = get(Kind::gsc, "example.com");
  // Comparing the dumped text also fixes the order of the keys and the number form: clicks stay
  // 5.0, not 5.
  EXPECT_EQ(dumps(got["months"][2]),
            R"({"month": "2026-03", "pages": 0, "clicks": 5.0, "impressions": 50.0, )"
            R"("queries": 1, "complete": false})");
  EXPECT_EQ(got["connected"], false) << "no Google account is signed in";
}

// A host with nothing kept gets a short answer without totals or rows, not an error. An ask that
// is no map and a host that is no site end in an Error whose sentence names the reason.
TEST_F(Archive, NothingKeptIsAnEmptyListAndABadAskASentence) {
  EXPECT_EQ(dumps(report(Kind::ga4, Json{{"host", "example.com"}})),
            R"({"host": "example.com", "months": []})");
  EXPECT_THAT([] { report(Kind::gsc, Json::array()); },
              ::testing::ThrowsMessage<Error>(HasSubstr("needs a map")));
  EXPECT_THAT([] { get(Kind::gsc, ".."); },
              ::testing::ThrowsMessage<Error>(HasSubstr("is not a site")));
}

TEST_F(Archive, ArchiveNowWritesTheMonthsTheArchiveLoaderReads) {
  start("--gsc", Json::object());
  sign_in();
  sources::Calls calls;
  // The day is passed in, so the months asked do not depend on the clock. Sixteen months back from
  // March 2026 is November 2024.
  Json done = pull(Kind::gsc, "www.example.com", calls, {.today = "2026-03-15"});
  ASSERT_EQ(done["months"].size(), 17u) << "16 months back and the current one";
  EXPECT_EQ(done["months"].front(), "2024-11");
  EXPECT_EQ(done["months"].back(), "2026-03");
  std::vector<Json> asked = report_requests();
  // Each month: Web's days and five lists; the days, pages and queries of
  // Image, Video and News; the days and pages of Discover and Google News.
  constexpr std::size_t kPerMonth = 6 + 3 * 3 + 2 * 2;
  // That is 6 + 9 + 4 = 19 requests a month and 323 in all. A new list or search type in the pull
  // has to be added to kPerMonth as well.
  ASSERT_EQ(asked.size(), 17u * kPerMonth);
  EXPECT_EQ(asked[0]["site"], "sc-domain:example.com");
  EXPECT_EQ(asked[0]["report"], "date");
  EXPECT_EQ(asked.back()["json"]["startDate"], "2026-03-01");
  EXPECT_EQ(asked.back()["json"]["endDate"], "2026-03-12") << "three days behind today";

  Json march = kept(Kind::gsc, "example.com").back();
  EXPECT_EQ(march["complete"], false);
  EXPECT_EQ(march["pages"].size(), 3u);
  EXPECT_EQ(march["totals"]["clicks"], 3.0) << "0 + 1 + 2 clicks of the stand-in's days";

  // Reads back what the pull has just written, so it has to come after it; this is the check that
  // both sides agree on the form of a month.
  gsc::archive_months(*db_, "www.example.com");
  Json loaded = loads(setting("gsc_months"));
  EXPECT_EQ(loaded.size(), 16u) << "the current month is partial and not loaded";
  // Stays at 3 although 16 months were loaded, so the count does not grow with each month.
  EXPECT_EQ(count("gsc", "page_month"), 3);

  // Again: only the month not kept whole is asked.
  Json again = pull(Kind::gsc, "example.com", calls, {.today = "2026-03-15"});
  EXPECT_EQ(again["months"], Json::array({"2026-03"}));
  // The requests add up over the whole test: 323 from the first pull and 19 for March.
  EXPECT_EQ(report_requests().size(), 18u * kPerMonth);

  // A search type's months: its own days and lists; Discover has no queries.
  Json image = report(Kind::gsc, Json{{"host", "example.com"}, {"months", 1}, {"type", "image"}});
  // Lists every type that has kept data, in the order of the alphabet, whichever type the report
  // was asked for.
  EXPECT_EQ(image["types"],
            Json::array({"discover", "googleNews", "image", "news", "video", "web"}));
  EXPECT_EQ(image["totals"]["clicks"], 3.0);
  EXPECT_EQ(image["queries"].size(), 3u);
  Json discover =
      report(Kind::gsc, Json{{"host", "example.com"}, {"months", 1}, {"type", "discover"}});
  EXPECT_EQ(discover["pages"].size(), 3u);
  EXPECT_TRUE(discover["queries"].empty());
  // A set, because each report name comes back for every month pulled. Requests whose body has no
  // type are passed over.
  std::set<std::string> typed;
  for (const Json& r : report_requests()) {
    if (r["json"].contains("type")) typed.insert(r["report"].get<std::string>());
  }
  EXPECT_THAT(typed, ::testing::Contains("query/image"));
  EXPECT_THAT(typed, ::testing::Not(::testing::Contains("query/discover")));
}

// The days are the first report asked for a month, so a 403 on them ends the pull before the first
// month is complete. No month may be left behind, not even a partial one.
TEST_F(Archive, ARefusalStopsThePullAndKeepsNothingOfThatMonth) {
  start("--gsc", Json{{"fail", {{"date", 403}}}});
  sign_in();
  sources::Calls calls;
  EXPECT_THAT([&] { pull(Kind::gsc, "example.com", calls, {.today = "2026-03-15"}); },
              ::testing::ThrowsMessage<Error>(HasSubstr(
                  "Google Search Console answered 403 for sc-domain:example.com; the months read "
                  "before are kept")));
  EXPECT_TRUE(labels(Kind::gsc).empty());
}

TEST_F(Archive, ASignInGoogleRefusesAsksNothingAndSaysWhatToDo) {
  start("--gsc", Json::object(), "another-refresh-token");
  sign_in();
  sources::Calls calls;
  // Kept outside the try so that several checks can look at one message. If the pull did not
  // throw, the text stays empty and the first check below fails.
  std::string said;
  try {
    pull(Kind::gsc, "example.com", calls, {.today = "2026-03-15"});
  } catch (const Error& e) {
    said = e.what();
  }
  EXPECT_THAT(said, HasSubstr("Google gave no fresh sign-in for the site's account ("));
  EXPECT_THAT(said, ::testing::Not(HasSubstr("refresh-1"))) << "no token in the sentence";
  EXPECT_THAT(said, ::testing::Not(HasSubstr("127.0.0.1"))) << "no request address";
  EXPECT_TRUE(report_requests().empty());
  EXPECT_TRUE(labels(Kind::gsc).empty());
}

TEST_F(Archive, AnalyticsNeedsTheSitesPropertyAndAddsUpItsReports) {
  start("--ga4", Json::object());
  sign_in();
  sources::Calls calls;
  EXPECT_THAT([&] { pull(Kind::ga4, "example.com", calls, {.today = "2026-03-15"}); },
              ::testing::ThrowsMessage<Error>(
                  HasSubstr("No Google Analytics property is chosen for example.com; choose it in "
                            "Settings, Connections")));
  // The missing property is noticed before any report is asked.
  EXPECT_TRUE(report_requests().empty());
  choose(Json{{"ga4", "123"}});
  EXPECT_EQ(get(Kind::ga4, "example.com")["connected"], true);
  Json done = pull(Kind::ga4, "example.com", calls, {.today = "2026-03-15"});
  // Fewer months than the 17 of Search Console for the same day. At nine requests a month this
  // makes 135.
  EXPECT_EQ(done["months"].size(), 15u);
  std::vector<Json> asked = report_requests();
  ASSERT_EQ(asked.size(), 15u * 9) << "the days and eight lists of each month";
  EXPECT_EQ(asked[0]["property"], "123");
  EXPECT_EQ(asked[3]["report"], "landingPage/sessionDefaultChannelGroup")
      << "the organic landing pages are filtered by channel";

  // One month is March, the partial one; February was pulled too and serves as the period before.
  Json r = report(Kind::ga4, Json{{"host", "example.com"}, {"months", 1}});
  // The stand-in's three day rows: sessions 0, 1, 2 on the channels Organic
  // Search, Direct and Referral.
  EXPECT_EQ(dumps(r["totals"]),
            R"({"sessions": 3.0, "organic": 0.0, "engagement_rate": 1.0, "key_events": 3.0})");
  EXPECT_EQ(r["ai_sources"], Json::array({"chatgpt.com"}));
  EXPECT_EQ(r["landing_all"], true);
  ASSERT_TRUE(r.contains("prev"));
  EXPECT_EQ(r["channels"][0].back(), 2.0) << "the sessions of the period before come last";
}

}  // namespace
}  // namespace zelto::archive
