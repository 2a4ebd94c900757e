// The analysis's time texts and days, in the computer's zone (TZ, else
// /etc/localtime) as every time the user reads, and its two-decimal
// rounding.
#include <cstdio>
#include <cstdlib>

#include "core/clock.h"
#include "folders/paths/paths.h"
#include "logs.h"

namespace zelto::logs {

std::string time_words(double t, bool short_form) {
  auto fields = format_local(t, "%Y %m %d %H %M %S");
  paths::CivilTime c;
  std::sscanf(fields.c_str(), "%d %d %d %d %d %d", &c.year, &c.month, &c.day, &c.hour, &c.minute,
              &c.second);
  return paths::fmt_time(c, short_form ? "%b %-d, %Y, %-I:%M %p" : "%A, %B %-d, %Y, %-I:%M %p") +
         " " + format_local(t, "%Z");
}

std::string local_day(double t) {
  return format_local(t, "%Y-%m-%d");
}

double round2(double value) {
  // printf rounds on the double's exact binary value, an exact half to even.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", value);
  return std::strtod(buf, nullptr);
}

}  // namespace zelto::logs
