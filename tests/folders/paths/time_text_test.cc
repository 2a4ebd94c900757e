// Times as text for reports: the no-leading-zero tokens and English names.
#include <gtest/gtest.h>
#include <time.h>

#include "core/errors.h"
#include "folders/paths/paths.h"
#include "scratch.h"

namespace zelto::paths {
namespace {

class FmtTime : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("TZ", "UTC");
    tzset();
  }
  void TearDown() override { tzset(); }
  testing::EnvGuard env_;
};

TEST_F(FmtTime, NumbersInLocalTime) {
  const double kMar5At1507 = 1741187220;  // 2025-03-05 15:07 UTC
  const double kMar5At0030 = 1741134600.75;
  struct {
    double t;
    const char* fmt;
    const char* expected;
  } cases[] = {
      {kMar5At1507, "%b %-d, %Y, %-I:%M %p", "Mar 5, 2025, 3:07 PM"},
      {kMar5At1507, "%B %-d, %Y", "March 5, 2025"},
      {kMar5At0030, "%-I:%M %p", "12:30 AM"},
      {kMar5At0030, "%-H:%M", "0:30"},
      {kMar5At0030, "%-m/%-d %-H:%-M", "3/5 0:30"},
      {kMar5At1507, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fmt_time(c.t, c.fmt), c.expected) << c.fmt;
  }
}

TEST_F(FmtTime, FollowsTheTimeZone) {
  env_.set("TZ", "America/Chicago");
  tzset();
  EXPECT_EQ(fmt_time(1741187220, "%-I:%M %p"), "9:07 AM");
}

TEST_F(FmtTime, CalendarValues) {
  EXPECT_EQ(fmt_time(CivilTime{2025, 3, 5, 12, 4, 0}, "%a %-d %b, %-I:%M %p"),
            "Wed 5 Mar, 12:04 PM");
  // A date value has no time of day: the time tokens are left to strftime,
  // which shows midnight.
  CivilTime date{2025, 3, 5, 17, 45};
  date.has_time = false;
  EXPECT_EQ(fmt_time(date, "%-d.%-m.%Y %-H:%M"), "5.3.2025 0:00");
  EXPECT_THROW(fmt_time(CivilTime{2025, 2, 30}, "%Y"), Error);
  EXPECT_THROW(fmt_time(1e300, "%Y"), Error);
}

}  // namespace
}  // namespace zelto::paths
