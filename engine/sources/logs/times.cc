// The analysis's time texts and days, always in US Central time whatever
// the computer's zone, and its two-decimal rounding.
#include <cstdio>
#include <cstdlib>

#include "core/clock.h"
#include "folders/paths/paths.h"
#include "logs.h"

namespace zelto::logs {

std::string us(double t, bool short_form) {
  auto fields = format_chicago(t, "%Y %m %d %H %M %S");
  paths::CivilTime c;
  std::sscanf(fields.c_str(), "%d %d %d %d %d %d", &c.year, &c.month, &c.day, &c.hour, &c.minute,
              &c.second);
  return paths::fmt_time(c, short_form ? "%b %-d, %Y, %-I:%M %p" : "%A, %B %-d, %Y, %-I:%M %p") +
         " CT";
}

std::string ct_day(double t) {
  return format_chicago(t, "%Y-%m-%d");
}

double round2(double value) {
  // printf rounds on the double's exact binary value, an exact half to even.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", value);
  return std::strtod(buf, nullptr);
}

}  // namespace zelto::logs
