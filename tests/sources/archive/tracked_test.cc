// A property's tracked searches: the list kept in a scratch data folder,
// the suggestions from a kept month, one Search Console request for their
// days against the Google stand-in, and the day lines of the kept months.
#include "sources/archive/tracked.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../pull_fixture.h"
#include "sources/archive/archive.h"

namespace zelto::archive {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Each test gets its own runs folder inside the scratch folder, set after the base SetUp because
// the path is built from dir_.
class Tracked : public sources::testing::PullFixture {
 protected:
  void SetUp() override {
    PullFixture::SetUp();
    setenv("ZELTO_RUNS", (dir_ / "runs").c_str(), 1);
    fs::create_directories(dir_ / "runs");
  }
};

// Built by push_back on an empty array, so that the result is an array for one text or none as
// well, with no brace list left for Json to read as something else.
Json list(std::initializer_list<const char*> queries) {
  Json out = Json::array();
  for (const char* q : queries) out.push_back(q);
  return out;
}

// The cases share one stored list and run in order. The last accepted one is "hats", so that is
// what must still be stored after the refusals that follow it.
TEST_F(Tracked, TheListIsCleanedKeptAndRefusedPastItsLimit) {
  struct Case {
    const char* name;
    Json input;
    Json want;  // the stored list, or null when refused
    const char* said;
  };
  Json many = Json::array();
  // 26 distinct searches, one past the limit; equal ones would be folded into one and the list
  // would be accepted.
  for (int i = 0; i < 26; ++i) many.push_back("search " + std::to_string(i));
  // In the first case " Blue Shoes " and "blue shoes" become the same text and count once, the
  // empty text is dropped, and the order of first appearance stays. The searches may come inside a
  // map or as a bare list.
  const Case cases[] = {
      {"trimmed, lower case, each once",
       Json{{"queries", list({" Blue Shoes ", "blue shoes", "", "Socks"})}},
       list({"blue shoes", "socks"}), ""},
      {"a bare list", list({"hats"}), list({"hats"}), ""},
      {"26 searches", Json{{"queries", many}}, nullptr, "at most 25 searches"},
      {"not a list", Json{{"queries", "shoes"}}, nullptr, "a list of texts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.want.is_null() && *c.said) {
      EXPECT_THAT([&] { tracked_put("www.Example.com", c.input); },
                  ::testing::ThrowsMessage<Error>(HasSubstr(c.said)));
      continue;
    }
    if (c.want.is_null()) continue;
    Json got = tracked_put("www.Example.com", c.input);
    EXPECT_EQ(got["queries"], c.want);
    EXPECT_EQ(tracked_get("example.com")["queries"], c.want);
    EXPECT_EQ(got["max"], 25);
  }
  // One entry that is no text refuses the whole list; "a" is not stored by itself.
  EXPECT_THAT(
      [&] {
        tracked_put("example.com", Json::array({"a", 3}));
      },
      ::testing::ThrowsMessage<Error>(HasSubstr("Each tracked search is a text")));
  // Reads the file directly and not through tracked_get, to see what was really stored.
  Json kept = loads(read_file(dir_ / "data" / "tracked" / "example.com.json"));
  EXPECT_EQ(kept["queries"], list({"hats"})) << "a refused list changes nothing";
}

// "top" at 2.0 and "far" at 31.0 lie outside the positions, and "far" is left out even though it
// has the most impressions. "deep" with 300 impressions comes before "mid" with 100, and "Mid" is
// offered in lower case, the form in which a search is stored.
TEST_F(Tracked, SuggestionsArePositionsFourToTwentyByImpressions) {
  write_month(
      Kind::gsc, "example.com",
      Json{{"month", "2026-02"},
           {"complete", true},
           {"queries",
            Json::array({Json::array({"top", 9, 90, 2.0}), Json::array({"Mid", 5, 100, 5.5}),
                         Json::array({"deep", 1, 300, 12.0}), Json::array({"far", 0, 900, 31.0}),
                         Json::array({"hats", 2, 400, 6.0})})}});
  // "hats" at position 6 with 400 impressions would lead the suggestions; being tracked already
  // keeps it out.
  tracked_put("example.com", list({"hats"}));
  Json s = tracked_get("example.com")["suggest"];
  ASSERT_EQ(s.size(), 2u) << s.dump();
  EXPECT_EQ(s[0]["query"], "deep");
  EXPECT_EQ(s[1]["query"], "mid");
  EXPECT_EQ(s[1]["position"], 5.5);
}

TEST_F(Tracked, ReadNowAsksOnceForTheLastNinetyDaysOfTheTrackedSearches) {
  start("--gsc", Json{{"rows", {{"date,query", 3}}}});
  sign_in();
  sources::Calls calls;
  EXPECT_THAT([&] { tracked_pull("example.com", calls, "2026-02-03"); },
              ::testing::ThrowsMessage<Error>(HasSubstr("No search is tracked for example.com")));
  EXPECT_TRUE(report_requests().empty()) << "nothing is asked without searches";

  // The stand-in answers "query 0" to "query 2" on three days.
  tracked_put("example.com", list({"query 1", "Query 2", "c++ (2024)"}));
  Json got = tracked_pull("www.example.com", calls, "2026-02-03");
  std::vector<Json> asked = report_requests();
  ASSERT_EQ(asked.size(), 1u);
  const Json& body = asked[0]["json"];
  // The end is 3 February less three days, 31 January. Both ends count: 28 days of November, 31 of
  // December and 31 of January make 90.
  EXPECT_EQ(body["startDate"], "2025-11-03");
  EXPECT_EQ(body["endDate"], "2026-01-31") << "three days behind today, 90 days";
  EXPECT_EQ(body["dimensions"], Json::array({"date", "query"}));
  // One expression covers all the searches, which is why one request is enough. The anchors make
  // it match whole queries, or "query 1" would also bring in "query 10". The plus signs and
  // brackets are escaped so that they stand for themselves.
  EXPECT_EQ(body["dimensionFilterGroups"][0]["filters"][0],
            (Json{{"dimension", "query"},
                  {"operator", "includingRegex"},
                  {"expression", R"(^(query 1|query 2|c\+\+ \(2024\))$)"}}));
  ASSERT_EQ(got["days"].size(), 2u) << got["days"].dump() << ": the untracked query 0 is left out";
  // A row is the day, the query, clicks, impressions and position.
  EXPECT_EQ(got["days"][0], Json::array({"2026-01-02", "query 1", 1.0, 11.0, 1.5}));
  EXPECT_TRUE(got["read"].is_number());

  // Dropping a search drops its days; the others stay until the next read.
  Json kept = tracked_put("example.com", list({"query 2"}));
  ASSERT_EQ(kept["days"].size(), 1u);
  EXPECT_EQ(kept["days"][0][1], "query 2");
}

TEST_F(Tracked, TheDayLinesCoverEveryDayOfTheKeptMonths) {
  // Four days are covered but only one has a row, and Discover has its own on another day. The day
  // lines run from `from` to `to`, so a day without a row has to appear as zeros and not be
  // skipped.
  Json gsc{{"month", "2026-01"},
           {"complete", false},
           {"from", "2026-01-01"},
           {"to", "2026-01-04"},
           {"days", Json::array({Json::array({"2026-01-02", 5, 50, 3.0})})},
           {"types", {{"discover", {{"days", Json::array({Json::array({"2026-01-03", 1, 9})})}}}}},
           {"queries", Json::array({Json::array({"shoes", 5, 50, 3.0})})}};
  write_month(Kind::gsc, "example.com", gsc);
  Json ga4{{"month", "2026-01"},
           {"complete", false},
           {"from", "2026-01-01"},
           {"to", "2026-01-02"},
           // A month kept before key events were read day by day.
           {"days", Json::array({Json::array({"2026-01-01", 7, 3})})}};
  write_month(Kind::ga4, "example.com", ga4);
  Json g = get(Kind::gsc, "example.com");
  // The stored row has the position as its fourth value; the day line keeps the date, clicks and
  // impressions.
  EXPECT_EQ(g["days"],
            (Json::array({Json::array({"2026-01-01", 0, 0}), Json::array({"2026-01-02", 5, 50}),
                          Json::array({"2026-01-03", 0, 0}), Json::array({"2026-01-04", 0, 0})})));
  // Discover's line is filled over the same four days, so the same index means the same day in
  // both lines.
  EXPECT_EQ(g["discover"][2], Json::array({"2026-01-03", 1, 9}));
  EXPECT_EQ(g["discover"][0], Json::array({"2026-01-01", 0, 0}));
  EXPECT_EQ(g["top"]["month"], "2026-01");
  EXPECT_EQ(g["top"]["queries"][0]["query"], "shoes");
  Json a = get(Kind::ga4, "example.com");
  // The last column is null, not 0, because the month holds no daily key events: unknown must not
  // look like none. The filled day, 2 January, follows the same rule, while its other two numbers
  // are zeros.
  EXPECT_EQ(a["days"], (Json::array({Json::array({"2026-01-01", 7, 3, nullptr}),
                                     Json::array({"2026-01-02", 0, 0, nullptr})})));
}

}  // namespace
}  // namespace zelto::archive
