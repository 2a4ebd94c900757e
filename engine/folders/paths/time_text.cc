// Times as text for reports and messages: strftime directives with English
// names, plus the tokens %-d, %-m, %-I, %-H and %-M for numbers without a
// leading zero (which strftime itself does not offer everywhere).
#include <locale.h>
#include <time.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/errors.h"
#include "paths.h"

namespace zelto::paths {
namespace {

void replace_all(std::string& s, std::string_view token, const std::string& with) {
  for (std::size_t at = s.find(token); at != std::string::npos; at = s.find(token, at)) {
    s.replace(at, token.size(), with);
    at += with.size();
  }
}

// English month and day names, whatever the process locale is.
locale_t english() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

std::string format_tm(const std::string& fmt, const std::tm& tm) {
  if (fmt.empty()) return "";
  std::vector<char> buf(fmt.size() * 4 + 64);
  for (;;) {
    std::size_t n = strftime_l(buf.data(), buf.size(), fmt.c_str(), &tm, english());
    if (n > 0) return std::string(buf.data(), n);
    if (buf.size() > (1u << 20))
      return "";  // a format that gives nothing, e.g. "%p" in some locales
    buf.resize(buf.size() * 2);
  }
}

std::string with_tokens(std::string_view fmt, const std::tm& tm, bool has_time) {
  std::string s(fmt);
  replace_all(s, "%-d", std::to_string(tm.tm_mday));
  replace_all(s, "%-m", std::to_string(tm.tm_mon + 1));
  if (has_time) {
    int h12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    replace_all(s, "%-I", std::to_string(h12));
    replace_all(s, "%-H", std::to_string(tm.tm_hour));
    replace_all(s, "%-M", std::to_string(tm.tm_min));
  }
  return s;
}

int days_in_month(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::string fmt_time(double t, std::string_view fmt) {
  if (!std::isfinite(t) || std::fabs(t) > 1e15) {
    throw Error("The time " + std::to_string(t) +
                " is outside the range of dates this computer "
                "can show; pass seconds since 1970.");
  }
  time_t whole = static_cast<time_t>(std::floor(t));
  std::tm tm{};
  if (localtime_r(&whole, &tm) == nullptr) {
    throw Error("The time " + std::to_string(t) +
                " cannot be turned into a local date; pass "
                "seconds since 1970.");
  }
  return format_tm(with_tokens(fmt, tm, true), tm);
}

std::string fmt_time(const CivilTime& t, std::string_view fmt) {
  bool valid = t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
               t.day <= days_in_month(t.year, t.month) && t.hour >= 0 && t.hour <= 23 &&
               t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
  if (!valid) {
    throw Error("The date " + std::to_string(t.year) + "-" + std::to_string(t.month) + "-" +
                std::to_string(t.day) + " " + std::to_string(t.hour) + ":" +
                std::to_string(t.minute) + ":" + std::to_string(t.second) +
                " is not a real calendar time; check the year, month, day and time.");
  }
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  if (t.has_time) {
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
  }
  // Fills in the weekday and the day of the year for %A, %a and %j.
  std::tm probe = tm;
  time_t at = timegm(&probe);
  std::tm filled{};
  gmtime_r(&at, &filled);
  tm.tm_wday = filled.tm_wday;
  tm.tm_yday = filled.tm_yday;
  return format_tm(with_tokens(fmt, tm, t.has_time), tm);
}

}  // namespace zelto::paths
