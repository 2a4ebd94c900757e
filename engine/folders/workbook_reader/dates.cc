/*
 * Classifies number formats and turns spreadsheet serial numbers and ISO texts into cells that
 * carry readable text. format_kind reduces a format code to the letters that matter and picks
 * Plain, Date or Duration; serial_cell takes that choice, splits the serial into days and
 * milliseconds, and lets the text helpers print them. Cells made from a serial keep the original
 * number beside the text, while ISO cells carry 0. Nothing is remembered between calls.
 */
#include "dates.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/text.h"

namespace zelto::sheets {

namespace {

// The built-in formats that show dates and times; 46 ([h]:mm:ss) a duration.
constexpr int kBuiltinDates[] = {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 47};
constexpr int kBuiltinDuration = 46;
constexpr long long kMicrosPerDay = 86'400'000'000LL;

using Days = std::chrono::sys_days;

// A format code without its quoted texts, escaped characters and bracketed
// parts (colours, conditions, locales), which never make it a date.
std::string bare_code(std::string_view code, bool keep_elapsed) {
  // With keep_elapsed, a bracket holding one repeated h, m or s survives in lower case: "[HH]:mm"
  // gives "[hh]:mm", but "[Magenta]0" gives "0". An unclosed quote or bracket drops the rest of
  // the code.
  std::string out;
  for (std::size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == '"') {
      auto end = code.find('"', i + 1);
      if (end == std::string_view::npos) break;
      i = end;
    } else if (c == '\\' || c == '_' || c == '*') {
      // Each of these marks takes the next character with it, so an escaped d is not read as a
      // day.
      ++i;
    } else if (c == '[') {
      auto end = code.find(']', i + 1);
      if (end == std::string_view::npos) break;
      std::string inside = ascii_lower(code.substr(i + 1, end - i - 1));
      if (keep_elapsed && !inside.empty() &&
          inside.find_first_not_of(inside[0]) == std::string::npos &&
          (inside[0] == 'h' || inside[0] == 'm' || inside[0] == 's')) {
        out += "[" + inside + "]";
      }
      i = end;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string two(long long n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02lld", n);
  return buf;
}

std::string clock_text(long long micros_of_day, bool pad_hours) {
  long long seconds = micros_of_day / 1'000'000, micros = micros_of_day % 1'000'000;
  long long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  std::string out = (pad_hours ? two(h) : std::to_string(h)) + ":" + two(m) + ":" + two(s);
  if (micros) {
    char buf[16];
    std::snprintf(buf, sizeof buf, ".%06lld", micros);
    out += buf;
  }
  return out;
}

std::string date_text(Days day) {
  std::chrono::year_month_day ymd(day);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

Cell duration_cell(double serial) {
  auto total = static_cast<long long>(std::llround(serial * 86'400'000.0)) * 1'000LL;
  long long days = total / kMicrosPerDay, rest = total % kMicrosPerDay;
  // Division truncates towards zero, so a negative rest borrows a day: -0.25 is first 0 days and
  // -6 hours, then "-1 day, 18:00:00".
  if (rest < 0) {
    rest += kMicrosPerDay;
    --days;
  }
  std::string text = clock_text(rest, false);
  if (days != 0) {
    text = std::to_string(days) + (days == 1 || days == -1 ? " day, " : " days, ") + text;
  }
  return {Cell::Kind::Duration, text, serial};
}

}  // namespace

Format format_kind(int builtin_id, std::string_view code) {
  if (builtin_id == kBuiltinDuration) return Format::Duration;
  for (int id : kBuiltinDates) {
    if (id == builtin_id) return Format::Date;
  }
  if (code.empty()) return Format::Plain;
  // bare_code copies no other "[", so a "[h", "[m" or "[s" found here can only be an elapsed-time
  // part.
  std::string elapsed = bare_code(code, true);
  if (elapsed.find("[h") != std::string::npos || elapsed.find("[m") != std::string::npos ||
      elapsed.find("[s") != std::string::npos) {
    return Format::Duration;
  }
  std::string bare = ascii_lower(bare_code(code, false));
  return bare.find_first_of("dmyhs") == std::string::npos ? Format::Plain : Format::Date;
}

Cell serial_cell(double serial, Format format, bool date1904) {
  if (!std::isfinite(serial)) return {Cell::Kind::Number, "", serial};
  if (format == Format::Duration) return duration_cell(serial);
  double day = std::floor(serial);
  auto millis = static_cast<long long>(std::llround((serial - day) * 86'400'000.0));
  // Rounding can reach a full day; without this carry the clock would read 24:00:00 instead of
  // midnight of the next day.
  if (millis >= 86'400'000LL) {
    day += 1;
    millis -= 86'400'000LL;
  }
  // The day is tested as well because a serial just under 1 may have been rounded up to day 1,
  // which is no longer a bare time.
  if (serial >= 0 && serial < 1 && day == 0) {
    return {Cell::Kind::Time, clock_text(millis * 1000, true), serial};
  }
  using namespace std::chrono;
  Days epoch = date1904 ? Days(year(1904) / January / 1) : Days(year(1899) / December / 30);
  // Serial 1 becomes 1900-01-01 and 59 becomes 1900-02-28 through this shift; 61 gives 1900-03-01
  // without it.
  if (!date1904 && serial > 0 && serial < 60) day += 1;  // the year 1900 that had no 29 February
  Days when = epoch + days(static_cast<long long>(day));
  return {Cell::Kind::DateTime, date_text(when) + " " + clock_text(millis * 1000, true), serial};
}

Cell iso_cell(std::string_view text) {
  std::string value(text);
  // Only the length and the two hyphens are looked at; the digits are passed on as written.
  if (value.size() == 10 && value[4] == '-' && value[7] == '-') return {Cell::Kind::Date, value, 0};
  auto t = value.find('T');
  if (t == std::string::npos) return {Cell::Kind::Time, value, 0};
  value[t] = ' ';
  if (value.ends_with("Z")) value.pop_back();
  return {Cell::Kind::DateTime, value, 0};
}

}  // namespace zelto::sheets
