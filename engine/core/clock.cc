// Time in Unix seconds. Local time goes through the C library (so TZ is
// honoured exactly as Python's time module honours it); America/Chicago goes
// through the date/tz library over the system zone database.
#include "core/clock.h"

#include <date/date.h>
#include <date/tz.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/errors.h"

namespace zelto {

namespace {

using Micros = std::chrono::microseconds;
using SysMicros = date::sys_time<Micros>;

constexpr const char* kChicago = "America/Chicago";

// Nearest microsecond, as Python's datetime.fromtimestamp rounds.
SysMicros to_time(double unix_seconds) {
  return SysMicros(Micros(std::llround(unix_seconds * 1e6)));
}

struct Split {
  std::time_t seconds;
  long micros;
};

Split split(double unix_seconds) {
  auto t = to_time(unix_seconds);
  auto secs = date::floor<std::chrono::seconds>(t);
  return {static_cast<std::time_t>(secs.time_since_epoch().count()),
          static_cast<long>((t - secs).count())};
}

// Python's strftime on a datetime knows %f (microseconds); the C library
// does not, so it is replaced first. "%%" is kept for strftime.
std::string expand_micros(std::string_view format, long micros) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == 'f') {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%06ld", micros);
        out += buf;
      } else {
        out += format.substr(i, 2);
      }
      ++i;
    } else {
      out.push_back(format[i]);
    }
  }
  return out;
}

std::string format_tm(const std::tm& tm, std::string_view format, long micros) {
  std::string fmt = expand_micros(format, micros);
  if (fmt.empty()) return {};
  // strftime gives 0 both for "too small" and for an empty result.
  for (std::size_t size = 128; size <= 65536; size *= 4) {
    std::string buf(size, '\0');
    std::size_t n = std::strftime(buf.data(), size, fmt.c_str(), &tm);
    if (n > 0) return buf.substr(0, n);
  }
  return {};
}

std::tm local_tm(std::time_t seconds) {
  std::tm tm{};
  if (!localtime_r(&seconds, &tm)) {
    throw Error("The time " + std::to_string(seconds) + " cannot be shown in local time.");
  }
  return tm;
}

std::tm utc_tm(std::time_t seconds) {
  std::tm tm{};
  if (!gmtime_r(&seconds, &tm)) {
    throw Error("The time " + std::to_string(seconds) + " cannot be shown in UTC.");
  }
  return tm;
}

const date::time_zone* chicago() {
  try {
    static const date::time_zone* zone = date::locate_zone(kChicago);
    return zone;
  } catch (const std::exception&) {
    throw Error(std::string("The time zone ") + kChicago +
                " is not in the system time zone database; install the tzdata package.");
  }
}

[[noreturn]] void bad_date(std::string_view text) {
  throw ParseError("The text \"" + std::string(text) +
                   "\" is not an ISO 8601 date or date-time; write it as 2024-05-01 or "
                   "2024-05-01T10:00:00Z.");
}

// Reads exactly n digits at pos.
bool digits(std::string_view text, std::size_t& pos, std::size_t n, int& value) {
  if (pos + n > text.size()) return false;
  value = 0;
  for (std::size_t k = 0; k < n; ++k) {
    char c = text[pos + k];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += n;
  return true;
}

// "Z", "+02:00", "+0200" or "+02" → offset in seconds east of UTC.
bool zone_offset(std::string_view text, std::size_t& pos, int& offset) {
  if (pos == text.size()) {
    offset = 0;  // no zone: UTC
    return true;
  }
  if (text[pos] == 'Z' || text[pos] == 'z') {
    ++pos;
    offset = 0;
    return true;
  }
  if (text[pos] != '+' && text[pos] != '-') return false;
  int sign = text[pos] == '-' ? -1 : 1;
  ++pos;
  int hours = 0, minutes = 0;
  if (!digits(text, pos, 2, hours)) return false;
  if (pos < text.size()) {
    if (text[pos] == ':') ++pos;
    if (!digits(text, pos, 2, minutes)) return false;
  }
  if (hours > 23 || minutes > 59) return false;
  offset = sign * (hours * 3600 + minutes * 60);
  return true;
}

}  // namespace

double now() {
  auto t = std::chrono::time_point_cast<Micros>(std::chrono::system_clock::now());
  return static_cast<double>(t.time_since_epoch().count()) / 1e6;
}

std::string iso8601_utc(double unix_seconds, bool with_fraction) {
  Split s = split(unix_seconds);
  std::string out = format_tm(utc_tm(s.seconds), "%Y-%m-%dT%H:%M:%S", 0);
  if (with_fraction) {
    char buf[8];
    std::snprintf(buf, sizeof buf, ".%06ld", s.micros);
    out += buf;
  }
  return out + "Z";
}

std::string iso8601_local(double unix_seconds) {
  Split s = split(unix_seconds);
  std::tm tm = local_tm(s.seconds);
  long offset = tm.tm_gmtoff;
  char zone[24];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+',
                std::labs(offset) / 3600, (std::labs(offset) % 3600) / 60);
  return format_tm(tm, "%Y-%m-%dT%H:%M:%S", 0) + zone;
}

std::string format_local(double unix_seconds, std::string_view format) {
  Split s = split(unix_seconds);
  return format_tm(local_tm(s.seconds), format, s.micros);
}

std::string format_utc(double unix_seconds, std::string_view format) {
  Split s = split(unix_seconds);
  return format_tm(utc_tm(s.seconds), format, s.micros);
}

std::string format_chicago(double unix_seconds, std::string_view format) {
  Split s = split(unix_seconds);
  auto sys = date::sys_seconds(std::chrono::seconds(s.seconds));
  const date::time_zone* zone = chicago();
  date::sys_info info = zone->get_info(sys);
  auto local = sys + info.offset;
  auto day = date::floor<date::days>(local);
  date::year_month_day ymd(day);
  date::hh_mm_ss<std::chrono::seconds> hms(local - day);

  // A struct tm for strftime, with the zone's own offset and abbreviation.
  std::tm tm{};
  tm.tm_year = int(ymd.year()) - 1900;
  tm.tm_mon = static_cast<int>(unsigned(ymd.month())) - 1;
  tm.tm_mday = static_cast<int>(unsigned(ymd.day()));
  tm.tm_hour = static_cast<int>(hms.hours().count());
  tm.tm_min = static_cast<int>(hms.minutes().count());
  tm.tm_sec = static_cast<int>(hms.seconds().count());
  tm.tm_wday = static_cast<int>(date::weekday(day).c_encoding());
  tm.tm_yday = static_cast<int>((day - date::sys_days(ymd.year() / 1 / 1)).count());
  tm.tm_isdst = info.save != std::chrono::minutes(0) ? 1 : 0;
  tm.tm_gmtoff = static_cast<long>(info.offset.count());
  tm.tm_zone = info.abbrev.c_str();
  return format_tm(tm, format, s.micros);
}

std::string export_date() {
  return format_local(now(), "%Y-%m-%d");
}

std::string export_day(double unix_seconds) {
  std::string s = format_local(unix_seconds, "%B %d, %Y");
  for (std::size_t i; (i = s.find(" 0")) != std::string::npos;) s.replace(i, 2, " ");
  return s;
}

double parse_iso8601(std::string_view text) {
  std::size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, offset = 0;
  double fraction = 0;
  if (!digits(text, pos, 4, year) || pos >= text.size() || text[pos++] != '-' ||
      !digits(text, pos, 2, month) || pos >= text.size() || text[pos++] != '-' ||
      !digits(text, pos, 2, day)) {
    bad_date(text);
  }
  date::year_month_day ymd{date::year(year), date::month(unsigned(month)),
                           date::day(unsigned(day))};
  if (!ymd.ok()) bad_date(text);
  if (pos < text.size()) {
    char sep = text[pos++];
    if (sep != 'T' && sep != 't' && sep != ' ') bad_date(text);
    if (!digits(text, pos, 2, hour) || pos >= text.size() || text[pos++] != ':' ||
        !digits(text, pos, 2, minute)) {
      bad_date(text);
    }
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      if (!digits(text, pos, 2, second)) bad_date(text);
      if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
        std::size_t start = ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        if (pos == start) bad_date(text);
        fraction =
            std::strtod(("0." + std::string(text.substr(start, pos - start))).c_str(), nullptr);
      }
    }
    if (hour > 23 || minute > 59 || second > 59) bad_date(text);
    if (!zone_offset(text, pos, offset) || pos != text.size()) bad_date(text);
  }
  auto days = date::sys_days(ymd).time_since_epoch().count();
  double whole = static_cast<double>(days) * 86400 + hour * 3600 + minute * 60 + second - offset;
  return whole + fraction;
}

}  // namespace zelto
