// The two date texts of a list's creationTime. The calendar date is taken
// as written: an offset is never applied.
#include <array>
#include <cstdio>
#include <regex>

#include "ranges.h"

namespace zelto::ranges {
namespace {

constexpr std::array<const char*, 12> MONTHS = {"January",   "February", "March",    "April",
                                                "May",       "June",     "July",     "August",
                                                "September", "October",  "November", "December"};

// A date, optionally a time (T or blank, HH:MM[:SS[.fraction]]) and an offset.
const std::regex& iso_date() {
  // Built once, on the first call. The pattern checks the shape only: "2024-13-40" matches here
  // and is turned down by the month and day ranges in parse_date.
  static const std::regex pattern(
      R"((\d{4})-(\d{2})-(\d{2})([T ]\d{2}:\d{2}(:\d{2}(\.\d+)?)?([+-]\d{2}:\d{2})?)?)");
  return pattern;
}

// A string comes back without JSON quotes, null as "", and other values as their JSON text, so the
// number 20241209 becomes "20241209", which has no dashes and is not read as a date.
std::string text_of(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return dumps(value);
}

// 2024 and 2000 are leap years; 1900 is not, since it divides by 100 but not by 400.
bool leap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

struct Date {
  int year, month, day;
};

std::optional<Date> parse_date(const Json& value) {
  if (value.is_null()) return std::nullopt;
  auto text = text_of(value);
  // The pattern knows only numeric offsets, so "2024-12-09T10:00:00Z" becomes
  // "2024-12-09T10:00:00+00:00". The search goes on 6 characters later, just past the inserted
  // text.
  for (auto z = text.find('Z'); z != std::string::npos; z = text.find('Z', z + 6))
    text.replace(z, 1, "+00:00");
  std::smatch m;
  if (!std::regex_match(text, m, iso_date())) return std::nullopt;
  // The groups hold two or four digits, so stoi can neither fail nor overflow.
  Date d{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1) return std::nullopt;
  // The bool adds one day to February in a leap year: the limit is 29 for 2024 and 28 for 2023.
  // The month was checked just before, which keeps the index inside kDays.
  if (d.day > kDays[d.month - 1] + (d.month == 2 && leap(d.year))) return std::nullopt;
  return d;
}

// Null, "", false, 0, [] and {} count as empty, so day() gives its fixed wording for them instead
// of showing a bare "0" or "[]".
bool empty_value(const Json& v) {
  return v.is_null() || (v.is_string() && v.get<std::string>().empty()) ||
         (v.is_boolean() && !v.get<bool>()) || (v.is_number() && v.get<double>() == 0) ||
         ((v.is_array() || v.is_object()) && v.empty());
}

}  // namespace

std::string day(const Json& creation_time) {
  if (auto d = parse_date(creation_time))
    return std::string(MONTHS[d->month - 1]) + " " + std::to_string(d->day) + ", " +
           std::to_string(d->year);
  return empty_value(creation_time) ? "no date in the list" : text_of(creation_time);
}

std::optional<std::string> iso(const Json& creation_time) {
  auto d = parse_date(creation_time);
  if (!d) return std::nullopt;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d->year, d->month, d->day);
  return std::string(buf);
}

}  // namespace zelto::ranges
