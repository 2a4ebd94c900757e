// Cell values as report exports write them: numbers with digit groups in
// either hand and percentages, durations as units or as a clock, and dates
// in seven formats. A cell that holds no readable value gives nothing.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <date/date.h>

#include "core/regex.h"
#include "core/text.h"
#include "dataimport.h"

namespace zelto::dataimport {

namespace {

const std::string kNoBreakSpace = "\xC2\xA0";

// Digit-group patterns, tried in order; the first that matches the whole
// text rewrites it.
const Regex kCommaGroups(R"(\d{1,3}(,\d{3})+(\.\d+)?)");
const Regex kPointGroups(R"(\d{1,3}(\.\d{3})+(,\d+)?)");
const Regex kCommaDecimals(R"(\d+,\d+)");
// The ordinary decimal notation; "nan", "inf" and the like are no numbers.
const Regex kDecimal(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");

const Regex kUnits(R"((?:(\d+)h)?\s*(?:(\d+)m)?\s*(?:([\d.]+)s)?)");
const Regex kClock(R"((\d+):(\d\d):(\d\d(?:\.\d+)?))");

// The date formats, in order, as patterns with named fields (a blank of a
// format matches any run of white space; month names in any letter case).
constexpr const char* kD = R"((?P<d>3[01]|[12]\d|0[1-9]|[1-9]| [1-9]))";
constexpr const char* kM = R"((?P<m>1[0-2]|0[1-9]|[1-9]))";
constexpr const char* kY = R"((?P<Y>\d\d\d\d))";
constexpr const char* kB = R"((?P<b>jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec))";
constexpr const char* kTime = R"((2[0-3]|[0-1]\d|\d):([0-5]\d|\d):([0-5]\d|\d))";

const std::vector<Regex>& date_formats() {
  static const std::vector<Regex> formats = [] {
    std::string d = kD, m = kM, y = kY, b = kB;
    std::vector<std::string> texts = {
        y + m + d,                            // %Y%m%d
        y + "-" + m + "-" + d,                // %Y-%m-%d
        m + "/" + d + "/" + y,                // %m/%d/%Y
        d + "/" + m + "/" + y,                // %d/%m/%Y
        b + R"(\s+)" + d + R"(,\s+)" + y,     // %b %d, %Y
        d + R"(\s+)" + b + R"(\s+)" + y,      // %d %b %Y
        y + "-" + m + "-" + d + "T" + kTime,  // %Y-%m-%dT%H:%M:%S
    };
    std::vector<Regex> out;
    for (const std::string& t : texts) out.emplace_back(t, Regex::IGNORECASE);
    return out;
  }();
  return formats;
}

constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};

bool exists(int y, int m, int d) {
  return date::year_month_day(date::year(y), date::month(static_cast<unsigned>(m)),
                              date::day(static_cast<unsigned>(d)))
      .ok();
}

// A named group of the match, "" when the format has no such group.
std::string field(const Match& m, std::string_view name) {
  for (const auto& [group, value] : m.groupdict()) {
    if (group == name) return value.value_or("");
  }
  return "";
}

std::string remove_all(std::string text, std::string_view what) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
    text.erase(at, what.size());
  }
  return text;
}

std::string replace_all(std::string text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
  return text;
}

std::optional<double> decimal(const std::string& text) {
  if (!kDecimal.fullmatch(text)) return std::nullopt;
  double value = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> num(const Cell& v) {
  if (v.number) {
    if (!std::isfinite(*v.number)) return std::nullopt;
    return v.number;
  }
  std::string text = remove_all(remove_all(strip(v.text), kNoBreakSpace), " ");
  if (text == "-" || text == "~") return 0.0;
  if (text.empty() || text == "--" || text == "(notset)") return std::nullopt;
  bool percent = text.ends_with('%');
  while (text.ends_with('%')) text.pop_back();
  if (kCommaGroups.fullmatch(text)) {
    text = remove_all(text, ",");
  } else if (kPointGroups.fullmatch(text)) {
    text = replace_all(remove_all(text, "."), ',', '.');
  } else if (kCommaDecimals.fullmatch(text)) {
    text = replace_all(text, ',', '.');
  }
  std::optional<double> value = decimal(text);
  if (value && percent) *value /= 100;
  return value;
}

std::optional<double> secs(const Cell& v) {
  if (v.number) return num(v);
  std::string text = strip(v.text);
  if (!text.empty()) {
    if (auto m = kUnits.fullmatch(text)) {
      double seconds = 0;
      if (m->matched(3)) {
        std::optional<double> s = decimal(m->group(3));
        if (!s) return std::nullopt;  // "1.2.3s": no number of seconds
        seconds = *s;
      }
      double hours = m->matched(1) ? std::strtod(m->group(1).c_str(), nullptr) : 0;
      double minutes = m->matched(2) ? std::strtod(m->group(2).c_str(), nullptr) : 0;
      return hours * 3600 + minutes * 60 + seconds;
    }
    if (auto m = kClock.fullmatch(text)) {
      return std::strtod(m->group(1).c_str(), nullptr) * 3600 +
             std::strtod(m->group(2).c_str(), nullptr) * 60 +
             std::strtod(m->group(3).c_str(), nullptr);
    }
  }
  return num(Cell(text));
}

std::optional<Date> day(std::string_view v) {
  std::string text = strip(v);
  if (text.find('T') != std::string::npos) text = first_code_points(text, 19);
  for (const Regex& format : date_formats()) {
    auto m = format.fullmatch(text);
    if (!m) continue;
    Date d;
    d.year = std::atoi(field(*m, "Y").c_str());
    std::string b = ascii_lower(field(*m, "b"));
    if (!b.empty()) {
      for (int i = 0; i < 12; ++i) {
        if (kMonths[i] == b) d.month = i + 1;
      }
    } else {
      d.month = std::atoi(field(*m, "m").c_str());
    }
    d.day = std::atoi(strip(field(*m, "d")).c_str());
    if (exists(d.year, d.month, d.day)) return d;
  }
  return std::nullopt;
}

std::string iso(const Date& d) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buffer;
}

long days_between(const Date& a, const Date& b) {
  auto days = [](const Date& d) {
    return date::sys_days(date::year(d.year) / static_cast<unsigned>(d.month) /
                          static_cast<unsigned>(d.day));
  };
  return (days(b) - days(a)).count() + 1;
}

}  // namespace zelto::dataimport
