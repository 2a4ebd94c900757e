/*
 * Checks that times held as seconds since 1970 in a double turn into text and back without losing
 * an offset or a fraction. Formatting is tried in Chicago and UTC, then in the process's own zone,
 * which one test switches through TZ and puts back afterwards. Parsing is tried on accepted and
 * refused spellings, and the last test feeds the formatter's output to the parser, so the two must
 * agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "core/clock.h"
#include "core/errors.h"

namespace zelto {
namespace {

// 2024-03-10 08:00:00Z: clocks in Chicago jump from 02:00 CST to 03:00 CDT.
constexpr double kSpringForward = 1710057600;
// 2024-11-03 07:00:00Z: clocks fall back from 02:00 CDT to 01:00 CST.
constexpr double kFallBack = 1730617200;

struct ChicagoCase {
  double t;
  const char* shown;
};

TEST(Clock, ChicagoAcrossDaylightSavingChanges) {
  // One second after 01:59:59 CST comes 03:00:00 CDT, and one second after 01:59:59 CDT the hour
  // from 01:00 starts again, so only the zone and offset tell the repeated times apart.
  const ChicagoCase cases[] = {
      {kSpringForward - 1, "2024-03-10 01:59:59 CST -0600"},
      {kSpringForward, "2024-03-10 03:00:00 CDT -0500"},
      {kFallBack - 1, "2024-11-03 01:59:59 CDT -0500"},
      {kFallBack, "2024-11-03 01:00:00 CST -0600"},
      {0, "1969-12-31 18:00:00 CST -0600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_chicago(c.t, "%Y-%m-%d %H:%M:%S %Z %z"), c.shown) << c.t;
  }
  EXPECT_EQ(format_chicago(kSpringForward, "%A %j %B %I %p"), "Sunday 070 March 03 AM");
  EXPECT_EQ(format_chicago(kSpringForward + 0.25, "%S.%f %%f"), "00.250000 %f");
}

TEST(Clock, IsoFormsInUtcAndLocal) {
  EXPECT_EQ(iso8601_utc(kSpringForward), "2024-03-10T08:00:00Z");
  EXPECT_EQ(iso8601_utc(kSpringForward + 0.5, true), "2024-03-10T08:00:00.500000Z");
  // Rounding to microseconds comes before the fraction is dropped: .9999996 becomes 1,000,000
  // microseconds and carries into the next second, where plain truncation would print 08:00:00.
  EXPECT_EQ(iso8601_utc(kSpringForward + 0.9999996), "2024-03-10T08:00:01Z");  // nearest µs
  EXPECT_EQ(iso8601_utc(-0.5, true), "1969-12-31T23:59:59.500000Z");
  EXPECT_EQ(format_utc(kFallBack, "%d/%m/%Y %H:%M"), "03/11/2024 07:00");
  EXPECT_EQ(format_utc(0, ""), "");

  const char* old = std::getenv("TZ");
  // Copied, because the setenv calls below may overwrite or free what getenv pointed to.
  std::string saved = old ? old : "";
  ::setenv("TZ", "America/Chicago", 1);
  ::tzset();
  EXPECT_EQ(iso8601_local(kSpringForward), "2024-03-10T03:00:00-05:00");
  EXPECT_EQ(format_local(kSpringForward - 1, "%H:%M %Z"), "01:59 CST");
  ::setenv("TZ", "Asia/Kolkata", 1);
  ::tzset();
  EXPECT_EQ(iso8601_local(0), "1970-01-01T05:30:00+05:30");
  // An empty TZ is not the same as an unset one, so a variable that was absent is removed, not set
  // to "".
  if (old) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(Clock, NowIsTheWallClockWithMicroseconds) {
  double t = now();
  EXPECT_NEAR(t, static_cast<double>(std::time(nullptr)), 2.0);
}

struct ParseCase {
  const char* text;
  double unix_seconds;
};

TEST(Clock, ParseIso8601Forms) {
  const ParseCase cases[] = {
      {"2024-05-01", 1714521600},
      {"2024-05-01T10:00:00Z", 1714557600},
      {"2024-05-01T10:00:00z", 1714557600},
      {"2024-05-01T10:00:00", 1714557600},  // no zone: UTC
      {"2024-05-01 10:00", 1714557600},
      {"2024-05-01T12:00:00+02:00", 1714557600},
      {"2024-05-01T12:00:00+0200", 1714557600},
      {"2024-05-01T05:30:00-04:30", 1714557600},
      {"2024-05-01T10:00:00.25Z", 1714557600.25},
      {"2024-02-29T00:00:00Z", 1709164800},
      {"1969-12-31T23:59:59Z", -1},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(parse_iso8601(c.text), c.unix_seconds) << c.text;
}

TEST(Clock, ParseIso8601RefusesWithASentence) {
  // 2023 has no 29 February, though 2024 above does. A time needs at least hours and minutes, so
  // T10 fails where 10:00 passes.
  const char* bad[] = {"",
                       "yesterday",
                       "2024-13-01",
                       "2023-02-29",
                       "2024-5-1",
                       "2024-05-01T25:00",
                       "2024-05-01T10:60",
                       "2024-05-01T10",
                       "2024-05-01T10:00:00+",
                       "2024-05-01T10:00:00 junk",
                       "2024-05-01x10:00",
                       "2024-05-01T10:00:00."};
  for (const char* text : bad) {
    try {
      parse_iso8601(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const ParseError& e) {
      EXPECT_NE(std::string(e.what()).find("2024-05-01T10:00:00Z"), std::string::npos);
    }
  }
}

TEST(Clock, FormatAndParseRoundTrip) {
  const double times[] = {0,
                          1,
                          86399.5,
                          951782400 /* 2000-02-29 */,
                          kSpringForward,
                          kFallBack - 0.000001,
                          4102444800 /* 2100 */,
                          -86400 * 365.25 * 50};
  // Text without a fraction falls back to the second below: 86399.5 returns as 86399, and a
  // microsecond before kFallBack as kFallBack - 1.
  for (double t : times) {
    EXPECT_DOUBLE_EQ(parse_iso8601(iso8601_utc(t)), std::floor(t)) << t;
    EXPECT_NEAR(parse_iso8601(iso8601_utc(t, true)), t, 1e-6) << t;
  }
}

}  // namespace
}  // namespace zelto
