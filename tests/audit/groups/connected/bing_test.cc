// The Bing AI Performance checks: the export cells read as numbers and
// dates, the citation trend, uncited key pages, topics, grounding queries
// and Bing's total beside the search appearances.
#include <chrono>

#include "audit/groups/connected/bing.h"
#include "connected_fixture.h"

namespace zelto::checks::connected {
namespace {

using Found = std::map<std::string, std::string>;
using namespace std::chrono;

TEST(BingCells, NumbersReadFromExportCells) {
  const std::pair<Json, std::optional<double>> cells[] = {
      {"1,234", 1234},
      {"12.5%", 12.5},
      {" 7 ", 7},
      {"0", 0},
      {"", std::nullopt},
      {"1-5", std::nullopt},
      {"n/a", std::nullopt},
      {"5.", 5},
      {".5", 0.5},
      {"1_000", 1000},
      {"-3e2", -300},
      {"inf", std::nullopt},
      {"NaN", std::nullopt},
      {"1 000", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& [cell, want] : cells) {
    EXPECT_EQ(num(Json{{"citations", cell}}, {"citations"}), want) << cell;
  }
  EXPECT_EQ(num(Json::object(), {"citations"}), std::nullopt) << "a missing column";
  EXPECT_EQ(num(Json{{"a", "n/a"}, {"b", "3"}}, {"a", "b"}), 3) << "the next column is tried";
}

TEST(BingCells, DatesReadInTheOneLayoutThatReadsThemAll) {
  auto d = [](int y, unsigned m, unsigned dd) { return sys_days{year{y} / month{m} / day{dd}}; };
  using Map = std::map<std::string, sys_days>;
  EXPECT_EQ(day_of({"2024-03-07", "2024-3-8"}),
            (Map{{"2024-03-07", d(2024, 3, 7)}, {"2024-3-8", d(2024, 3, 8)}}));
  EXPECT_EQ(day_of({"03/07/2024", "04/07/2024"}),
            (Map{{"03/07/2024", d(2024, 3, 7)}, {"04/07/2024", d(2024, 4, 7)}}))
      << "month first when every date reads so";
  EXPECT_EQ(day_of({"03/07/2024", "13/07/2024"}),
            (Map{{"03/07/2024", d(2024, 7, 3)}, {"13/07/2024", d(2024, 7, 13)}}))
      << "one date that is not month first makes the export day first";
  EXPECT_EQ(day_of({"2024-03-07T00:00:00", "3/8/2024 12:00:00 AM"}), Map{})
      << "two layouts in one export";
  EXPECT_EQ(day_of({"2024-03-07", "Total"}), Map{});
  EXPECT_EQ(day_of({"2023-02-29"}), Map{}) << "no such day";
  EXPECT_EQ(day_of({"", "07.03.2024"}), (Map{{"07.03.2024", d(2024, 3, 7)}}));
  EXPECT_EQ(day_of({"20240307"}), (Map{{"20240307", d(2024, 3, 7)}}));
}

class BingChecks : public Connected {
 protected:
  void days(int n, double first_citations, double last_citations, int last_days = 28) {
    for (int i = 0; i < n; ++i) {
      year_month_day ymd{sys_days{2024y / 1 / 1} + std::chrono::days{i}};
      char key[16];
      std::snprintf(key, sizeof key, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                    static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
      double each = i >= n - last_days ? last_citations : first_citations;
      row("ai_day", key, Json{{"date", key}, {"citations", std::to_string(each)}}, "bing");
    }
  }
};

TEST_F(BingChecks, UsableButNoExportAdded) {
  page("/");
  row("page", SITE + "/", Json{{"impressions", 3}, {"clicks", 1}}, "bing");
  auto out = audit();
  for (const std::string& id : BING) {
    EXPECT_EQ(out[id],
              (Final{{}, 0, 1, "Bing Webmaster Tools AI Performance (its CSV export, not added)"}))
        << id;
  }
}

TEST_F(BingChecks, CitationsFallingOverFourWeeks) {
  page("/");
  // 28 days of 100/28 each, then 28 of 69/28: 100 against 69.
  days(60, 100.0 / 28, 69.0 / 28);
  auto out = audit();
  EXPECT_EQ(
      found(out["CO-002"]),
      (Found{{"/", "Bing AI citations: 69 in the last 28 days, 100 in the 28 before (-31%)"}}));
  EXPECT_EQ(out["CO-028"], missing("cited pages"));
  EXPECT_EQ(out["CO-034"], missing("topics"));
  EXPECT_EQ(out["TE-006"], missing("grounding queries"));
}

TEST_F(BingChecks, TooFewDaysOrUnreadableDates) {
  page("/");
  days(55, 1, 1);
  EXPECT_EQ(audit()["CO-002"],
            (Final{{}, 0, 1, "56 days of Bing AI Performance (55 read from the export)"}));
}

TEST_F(BingChecks, DatesInNoLayout) {
  page("/");
  row("ai_day", "2024-03-07", Json{{"citations", "3"}}, "bing");
  row("ai_day", "03/08/2024", Json{{"citations", "3"}}, "bing");
  EXPECT_EQ(audit()["CO-002"],
            (Final{{},
                   0,
                   1,
                   "56 days of Bing AI Performance (0 read from the export, its dates in no "
                   "format Zelto reads)"}));
}

TEST_F(BingChecks, KeyPagesBingDoesNotCite) {
  page("/");
  page("/cited/");
  page("/zero/");
  page("/range/");
  page("/unlisted/");
  row("ai_page", "https://SHOP.test/cited/", Json{{"citations", "5"}}, "bing");
  row("ai_page", SITE + "/zero/", Json{{"citations", "0"}}, "bing");
  row("ai_page", SITE + "/range/", Json{{"citations", "1-5"}}, "bing");
  auto out = audit();
  EXPECT_EQ(found(out["CO-028"]),
            (Found{{"/", "key page with 0 Bing AI citations in the export's date range"},
                   {"/unlisted/", "key page with 0 Bing AI citations in the export's date range"},
                   {"/zero/", "key page with 0 Bing AI citations in the export's date range"}}));
  EXPECT_EQ(out["CO-028"].judged, 4);
  EXPECT_EQ(out["CO-028"].not_checkable, 1);
  EXPECT_EQ(out["CO-028"].needs,
            "Bing AI Performance cited pages (1 key pages with a citation count Zelto cannot "
            "read, such as a range)");
}

TEST_F(BingChecks, TopicsWithoutACitation) {
  page("/");
  for (const auto& [topic, n] : std::vector<std::pair<std::string, std::string>>{
           {"b", "0"}, {"a", "0.0"}, {"c", "1,200"}, {"d", ""}}) {
    row("ai_topic", topic, Json{{"topic", topic}, {"citations", n}}, "bing");
  }
  auto out = audit();
  ASSERT_EQ(out["CO-034"].findings.size(), 2u);
  EXPECT_EQ(out["CO-034"].findings[0].evidence,
            "topic \"a\": 0 citations of the site in Bing's topic export");
  EXPECT_EQ(out["CO-034"].findings[1].evidence,
            "topic \"b\": 0 citations of the site in Bing's topic export");
  EXPECT_EQ(out["CO-034"].judged, 3);
  EXPECT_EQ(out["CO-034"].not_checkable, 1);
}

TEST_F(BingChecks, GroundingQueriesCitedOnAnotherPageThanTheirTitle) {
  stored_.page({.url = SITE + "/", .html = "<title>t</title>", .title = "Harbor Tea"});
  stored_.page({.url = SITE + "/a/", .html = "<title>t</title>", .title = "Shop"});
  stored_.page({.url = SITE + "/b/", .html = "<title>t</title>", .title = "Oolong tea roasting"});
  stored_.page({.url = SITE + "/c/", .html = "<title>t</title>", .title = "oolong TEA guide"});
  auto query = [&](const std::string& q, const std::string& page, Json extra = Json::object()) {
    Json r{{"grounding query", q}, {"page", page.empty() ? "" : SITE + page}};
    r.update(extra);
    row("ai_query", q, r, "bing");
  };
  query("oolong tea", "/a/", {{"citations", "9"}, {"citation share", "12.5%"}});
  query("oolong tea", "/b/");  // stored twice: the later row stands
  query("oolong shop", "/a/", {{"citations", "30"}, {"citation share", "40"}});
  query("tea", "/a/", {{"citations", "30"}, {"citation share", "0.00001"}});
  query("roasting roasting tea", "/a/");
  query("no page", "");
  auto out = audit();
  // "oolong tea" is cited on /b/, whose title holds both words: no finding.
  // "roasting roasting tea" has two words, both in /b/'s title.
  EXPECT_EQ(found(out["TE-006"]),
            (Found{{"/a/", "Bing cites this page for \"roasting roasting tea\", which " + SITE +
                               "/b/ targets by its title"}}));
  EXPECT_EQ(out["TE-006"].judged, 4);
  EXPECT_EQ(out["TE-006"].not_checkable, 1);
  EXPECT_EQ(found(out["TE-017"]),
            (Found{{"/",
                    "Bing citation share by grounding query (observational, Bing says): \"oolong "
                    "shop\" 40%, \"tea\" 1e-05%"}}))
      << "the later 'oolong tea' row has no share";
}

// A finding stands on the cited page and the page whose title matches
// best; a cited page that answered an error has no title to weigh.
TEST_F(BingChecks, GroundingQueriesNameThePageTheirTitleMatchesAndSkipAnErrorPage) {
  stored_.page({.url = SITE + "/a/", .html = "<title>t</title>", .title = "Shop"});
  stored_.page({.url = SITE + "/b/", .html = "<title>t</title>", .title = "Oolong tea roasting"});
  stored_.page({.url = SITE + "/gone/", .status = 500});
  for (const auto& [query, cited] :
       {std::pair{"oolong tea roasting", "/a/"}, std::pair{"roasting oolong tea", "/gone/"}})
    row("ai_query", query, Json{{"grounding query", query}, {"page", SITE + cited}}, "bing");
  auto out = audit();
  EXPECT_EQ(found(out["TE-006"]),
            (Found{{"/a/", "Bing cites this page for \"oolong tea roasting\", which " + SITE +
                               "/b/ targets by its title"}}));
  EXPECT_TRUE(out["TE-006"].named);
  EXPECT_EQ(out["TE-006"].groups,
            (std::vector<std::vector<std::string>>{{SITE + "/a/", SITE + "/b/"}}));
  EXPECT_EQ(out["TE-006"].judged, 1);
  EXPECT_EQ(out["TE-006"].not_checkable, 1);
}

TEST_F(BingChecks, BingsTotalJoinsTheSearchAppearances) {
  setting("source_gsc", "Search Console");
  page("/");
  row("appearance", "VIDEO", Json{{"impressions", 10}, {"clicks", 1}});
  for (int i = 0; i < 30; ++i) {
    row("ai_day", "2024-01-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1),
        Json{{"citations", i == 0 ? "1,234.6" : "0"}}, "bing");
  }
  EXPECT_EQ(found(audit()["TE-031"]),
            (Found{{"/",
                    "search appearances in the date range: VIDEO 10 impressions and 1 clicks; "
                    "Bing AI citations 1,235 over 30 days"}}));
}

}  // namespace
}  // namespace zelto::checks::connected
