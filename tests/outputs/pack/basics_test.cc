// The pack's shared pieces: date texts in the exports' one zone, the table
// test, the compact ASCII JSON and its gzip.
#include <gtest/gtest.h>

#include "../../kit/zone_scope.h"
#include "outputs/pack/pack.h"
#include "run_folder.h"

namespace zelto::pack {
namespace {

using testing::gunzipped;
using testing::RunFolder;
using testkit::ZoneScope;

struct DateCase {
  const char* zone;
  double at;
  const char* text;
  const char* why;
};

// Dates in this computer's own zone, named, as the window shows them: a
// crawl at 07:43 UTC reads 7:43 AM UTC on a computer in UTC and 9:43 AM
// CEST on one in Berlin; a fixed zone of another country would date it a
// day off for many.
TEST(PackDates, InTheComputersZoneWithTheZonesName) {
  const DateCase cases[] = {
      {"America/Chicago", 1741014300, "Monday, March 3, 2025, 9:05 AM CST",
       "day 3 and hour 9 lose their zero"},
      {"America/Chicago", 1752073200, "Wednesday, July 9, 2025, 10:00 AM CDT",
       "summer time is CDT"},
      {"America/Chicago", 1741622400, "Monday, March 10, 2025, 11:00 AM CDT",
       "day 10 keeps its digits"},
      {"America/Chicago", 1741068300, "Tuesday, March 4, 2025, 12:05 AM CST",
       "five past midnight is 12:05 AM"},
      {"America/Chicago", 0, "Wednesday, December 31, 1969, 6:00 PM CST", "no start time at all"},
      {"Etc/UTC", 1778571780, "Tuesday, May 12, 2026, 7:43 AM UTC", "a computer in UTC"},
      {"Europe/Berlin", 1778571780, "Tuesday, May 12, 2026, 9:43 AM CEST", "a computer in Berlin"},
      {"Asia/Tokyo", 1741014300, "Tuesday, March 4, 2025, 12:05 AM JST",
       "already the next day in Tokyo"},
      {"Etc/UTC", 1798863060, "Saturday, January 2, 2027, 4:11 AM UTC",
       "January 2 in UTC, still January 1 in Chicago"},
  };
  for (const auto& c : cases) {
    ZoneScope zone(c.zone);
    EXPECT_EQ(date_text(c.at), c.text) << c.why;
  }
}

// An export's date carries no zone: it is read as the computer's wall clock
// and shown so, named, like every other date of the pack.
TEST(PackDates, ExportDatesAreTheComputersWallClock) {
  {
    ZoneScope zone("America/Chicago");
    EXPECT_EQ(export_date_text("2024-07-04 18:30:00"), "Thursday, July 4, 2024, 6:30 PM CDT");
    EXPECT_EQ(export_date_text("2025-03-03 09:05:00"), "Monday, March 3, 2025, 9:05 AM CST");
  }
  {
    ZoneScope zone("Etc/UTC");
    EXPECT_EQ(export_date_text("2024-07-04 18:30:00"), "Thursday, July 4, 2024, 6:30 PM UTC");
  }
  const char* not_dates[] = {"2024-07-04 18:30",    "not in the export",    "2024-02-30 10:00:00",
                             "2024-07-04T18:30:00", " 2024-07-04 18:30:00", ""};
  for (const char* t : not_dates) EXPECT_FALSE(export_date_text(t).has_value()) << t;
}

TEST(PackHas, AnySchemaObjectOfThatExactName) {
  RunFolder r;
  r.db.script(
      "CREATE VIEW page_view AS SELECT url FROM responses;"
      "CREATE INDEX by_title ON responses(title);");
  const std::pair<const char*, bool> cases[] = {{"responses", true}, {"page_view", true},
                                                {"by_title", true},  {"RESPONSES", false},
                                                {"", false},         {"tickets", false}};
  for (const auto& [name, want] : cases) EXPECT_EQ(has(r.db, name), want) << name;
}

TEST(PackForms, CompactAsciiJsonAndOneGzipMember) {
  Json d = Json::object();
  d["title"] = "Caf\xc3\xa9 \xf0\x9f\x8d\xb0 a, b: c";
  d["n"] = 1.0;
  d["list"] = Json::array({1, "x"});
  std::string json = serialise(d);
  EXPECT_EQ(json, R"({"title":"Caf\u00e9 \ud83c\udf70 a, b: c","n":1.0,"list":[1,"x"]})");
  for (unsigned char c : json) ASSERT_LT(c, 128);
  std::string gz = gzip9(json);
  EXPECT_EQ(static_cast<unsigned char>(gz[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(gz[1]), 0x8b);
  EXPECT_EQ(gunzipped(gz), json);
}

TEST(PackState, TheCheckBaseDecides) {
  EXPECT_EQ(state_of(2, 5, 0), "found");
  EXPECT_EQ(state_of(0, 0, 3), "cant");
  EXPECT_EQ(state_of(0, 0, 0), "na");
  EXPECT_EQ(state_of(0, 4, 1), "partial");
  EXPECT_EQ(state_of(0, 4, 0), "clean");
}

}  // namespace
}  // namespace zelto::pack
