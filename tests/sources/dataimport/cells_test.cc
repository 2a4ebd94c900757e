// Cell values in the hands report exports write them: digit groups either
// way round, percentages, placeholders, durations as units or a clock, and
// the seven date formats, month first before day first.
#include <gtest/gtest.h>

#include <cmath>

#include "sources/dataimport/dataimport.h"

namespace zelto::dataimport {
namespace {

// Runs tables of cell texts through num, secs and day, with one loop per table that compares
// whether there is a value before it compares the value. A wrong presence is fatal and ends that
// test at the first bad row, while a wrong value is recorded and the loop goes on. An empty
// optional, or a null date text, stands for a cell that says nothing, which the tables keep apart
// from zero. Cells that carry a workbook's number and the counting of days have tests of their
// own.
struct NumCase {
  const char* text;
  std::optional<double> want;
  const char* why;
};

TEST(Num, ReadsTheWrittenForms) {
  const NumCase cases[] = {
      {"", std::nullopt, "empty"},
      {"   ", std::nullopt, "blanks only"},
      {"-", 0.0, "a dash is zero"},
      {"~", 0.0, "a tilde is zero"},
      {"--", std::nullopt, "two dashes are nothing"},
      {"(notset)", std::nullopt, "GA's placeholder"},
      {"(not set)", std::nullopt, "the placeholder with its blank"},
      {"1,234", 1234, "comma groups"},
      {"1,234,567.89", 1234567.89, "comma groups and decimals"},
      {"234,567", 234567, "one comma group"},
      {"1234,567", 1234.567, "four digits before the comma: decimals"},
      {"1.234", 1234, "three digits after one point are a group"},
      {"0.125", 125, "even after a zero"},
      {"0.1234", 0.1234, "four digits: decimals"},
      {"1.234.567,8", 1234567.8, "point groups, comma decimals"},
      {"12,5", 12.5, "comma decimals"},
      {"1 234,5", 1234.5, "blank as group separator"},
      {"1\xC2\xA0"
       "234,5",
       1234.5, "no-break space as group separator"},
      {"12%", 0.12, "percent"},
      {"1,234.5%", 12.345, "groups and percent"},
      {"%", std::nullopt, "percent alone"},
      {"50%%", 0.5, "every trailing percent"},
      {"-5", -5, "a plain negative"},
      {"-1,234", std::nullopt, "groups take no sign"},
      {"1e3", 1000, "exponent"},
      {"n/a", std::nullopt, "words"},
      {"nan", std::nullopt, "not a number is nothing"},
      {"inf", std::nullopt, "infinity is nothing"},
      {"-Infinity", std::nullopt, "infinity spelled out is nothing"},
      {" 12 ", 12, "trimmed"},
  };
  for (const NumCase& c : cases) {
    // The cell is built from its text alone, so num has no stored number to fall back on and must
    // parse.
    std::optional<double> got = num(Cell(c.text));
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text << ": " << c.why;
    if (got) {
      // Near, not equal: 1,234.5% is 1234.5 / 100 = 12.345, which binary floating point cannot
      // hold exactly.
      EXPECT_NEAR(*got, *c.want, 1e-9) << c.text << ": " << c.why;
    }
  }
}

TEST(Num, AWorkbookNumberKeepsItsValue) {
  // The text 0.125 alone would read as the digit group 125.
  EXPECT_EQ(num(Cell("0.125", 0.125)), 0.125);
  // By the three-digit rule this text alone would be 456, so 0.456 can come only from the number
  // stored beside it.
  EXPECT_EQ(num(Cell("0.456", 0.456)), 0.456);
  EXPECT_EQ(num(Cell("0.125")), 125);
}

struct SecsCase {
  const char* text;
  std::optional<double> want;
};

TEST(Secs, ReadsUnitsClocksAndNumbers) {
  // A clock needs three parts, so 01:30 is nothing, but its minutes may pass 59: 1:75:00 is 3600 +
  // 75 * 60 = 8100. Unit letters are lower case and touch their number, which rules out 1H and 2
  // m.
  const SecsCase cases[] = {
      {"1h 2m 3s", 3723},
      {"1h2m3s", 3723},
      {"45.5s", 45.5},
      {"0s", 0},
      {"2m", 120},
      {"2 m", std::nullopt},
      {"1H", std::nullopt},
      {"0:01:30", 90},
      {"1:02:03.5", 3723.5},
      {"1:75:00", 8100},
      {"01:30", std::nullopt},
      {"83.4", 83.4},
      {"-", 0},
      {"", std::nullopt},
      {"1.2.3s", std::nullopt},
  };
  for (const SecsCase& c : cases) {
    std::optional<double> got = secs(Cell(c.text));
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.want) << c.text;
    }
  }
}

struct DayCase {
  const char* text;
  const char* want;  // YYYY-MM-DD, or nullptr for nothing
};

TEST(Day, ReadsSevenFormatsMonthFirst) {
  // Days are checked against the calendar: 2023-02-30 is nothing, 2024-02-29 is a leap day. A time
  // is accepted after a T and with its seconds, not after a blank.
  const DayCase cases[] = {
      {"20240105", "2024-01-05"},
      {"2024-01-05", "2024-01-05"},
      {"03/04/2024", "2024-03-04"},  // month first when both could be
      {"13/04/2024", "2024-04-13"},  // day first only past 12
      {"1/5/2024", "2024-01-05"},
      {"Jan 5, 2024", "2024-01-05"},
      {"jan 5, 2024", "2024-01-05"},
      {"05 Jan 2024", "2024-01-05"},
      {"January 5, 2024", nullptr},
      {"2024-01-05T23:59:59Z", "2024-01-05"},  // the zone is dropped, not applied
      {"2024-01-05T10:20:30.123+01:00", "2024-01-05"},
      {"2024-01-05T10:20", nullptr},
      {"2024-01-05 00:00:00", nullptr},
      {"2023-02-30", nullptr},
      {"2024-02-29", "2024-02-29"},
      {"24-01-05", nullptr},
      {"", nullptr},
  };
  for (const DayCase& c : cases) {
    std::optional<Date> got = day(c.text);
    ASSERT_EQ(got.has_value(), c.want != nullptr) << c.text;
    if (got) {
      EXPECT_EQ(iso(*got), c.want) << c.text;
    }
  }
}

TEST(Day, CountsBothEnds) {
  // 31 + 29 + 31 = 91 in a leap year; a plain difference of the two dates would give 90.
  EXPECT_EQ(days_between(*day("2024-01-01"), *day("2024-03-31")), 91);
  EXPECT_EQ(days_between(*day("2024-03-01"), *day("2024-03-28")), 28);
}

}  // namespace
}  // namespace zelto::dataimport
