/*
 * Decides whether a robots rule's date has passed by turning its text into Unix seconds and
 * comparing that with a clock. unavailable_passed drives the work: unavailable_dates cuts the
 * values with split_directives and keeps the date texts, then read_date hands each text to the
 * readers until one returns without throwing. The e-mail and fixed-form readers cut the text into
 * tokens and meet in seconds, which holds the range checks and the calendar arithmetic.
 */
#include "core/robots_dates.h"

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/errors.h"
#include "core/regex.h"
#include "core/text.h"

namespace zelto {

// Anchored at both ends, so " Monday" fits but " Monday, 25-Jun-2010" does not; split_directives
// relies on this to join one piece and then stop.
const Regex DIRECTIVE_WEEKDAY(R"(^\s*(mon|tue|wed|thu|fri|sat|sun)[a-z]*\s*$)", Regex::IGNORECASE);

namespace {

// The place in the list gives the month number, so the order matters.
constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr std::array<std::string_view, 7> kDays = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
// Zone names of RFC 5322 (with UTC) and their offsets in hours.
constexpr std::array<std::pair<std::string_view, int>, 12> kZones = {{{"ut", 0},
                                                                      {"utc", 0},
                                                                      {"gmt", 0},
                                                                      {"z", 0},
                                                                      {"est", -5},
                                                                      {"edt", -4},
                                                                      {"cst", -6},
                                                                      {"cdt", -5},
                                                                      {"mst", -7},
                                                                      {"mdt", -6},
                                                                      {"pst", -8},
                                                                      {"pdt", -7}}};

[[noreturn]] void refuse(std::string_view text) {
  throw ParseError("The date \"" + std::string(text) + "\" cannot be read.");
}

// False for an empty string, which is how read_time refuses the missing hour in ":05".
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char ch : s) {
    if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
  }
  return true;
}

// Gives 1 to 12, or 0 for no month, so callers can test the result as a truth value.
int month_of(std::string_view s) {
  if (s.size() < 3) return 0;
  std::string l = ascii_lower(s);
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (l.substr(0, 3) == kMonths[i] && (l.size() == 3 || l.size() >= 3)) {
      // Full month names and their abbreviations both count.
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

bool is_day_name(std::string_view s) {
  std::string l = ascii_lower(s);
  for (auto d : kDays) {
    if (l.starts_with(d)) return true;
  }
  return false;
}

bool leap(long y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, since it indexes the table.
int days_in(long y, int m) {
  static constexpr int kLen[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kLen[m - 1];
}

// Days from 1970-01-01 to y-m-d (proleptic Gregorian).
long days_from_civil(long y, int m, int d) {
  // Years are counted from March, which puts the leap day last. For 1970-01-01, y becomes 1969,
  // era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

double seconds(std::string_view text, long y, int mo, int d, int h, int mi, int s, long offset) {
  // The month is tested before days_in uses it as an index. Negative times need no test, because
  // read_time takes digits only. A leap second (60) is refused.
  if (mo < 1 || mo > 12 || d < 1 || d > days_in(y, mo) || h > 23 || mi > 59 || s > 59) {
    refuse(text);
  }
  // The offset counts east of UTC, so it is taken away: 15:00 PST has the offset -28800 and gives
  // 23:00 UTC.
  return static_cast<double>(days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s - offset);
}

// "hh:mm[:ss]" into its three numbers.
bool read_time(std::string_view t, int& h, int& mi, int& s) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (true) {
    auto colon = t.find(':', i);
    parts.emplace_back(t.substr(i, colon == t.npos ? t.npos : colon - i));
    if (colon == t.npos) break;
    i = colon + 1;
  }
  if (parts.size() < 2 || parts.size() > 3) return false;
  for (const auto& p : parts) {
    // Two digits at most keep stoi from overflowing. Ranges are left to seconds, so "99:99" passes
    // here.
    if (!all_digits(p) || p.size() > 2) return false;
  }
  h = std::stoi(parts[0]);
  mi = std::stoi(parts[1]);
  s = parts.size() == 3 ? std::stoi(parts[2]) : 0;
  return true;
}

// The offset in seconds east of UTC a zone token gives; unknown names are UTC.
long zone_offset(std::string_view text, std::string_view z) {
  // z must not be empty, as z[0] is read first. "-0600" gives -21600 and "+0530" gives 19800.
  if ((z[0] == '+' || z[0] == '-') && z.size() == 5 && all_digits(z.substr(1))) {
    long hh = std::stol(std::string(z.substr(1, 2)));
    long mm = std::stol(std::string(z.substr(3, 2)));
    if (mm > 59) refuse(text);
    long off = hh * 3600 + mm * 60;
    return z[0] == '-' ? -off : off;
  }
  std::string l = ascii_lower(z);
  for (const auto& [name, hours] : kZones) {
    if (l == name) return hours * 3600L;
  }
  // A token with anything but letters, such as "+5:30", refuses the whole date instead of counting
  // as UTC.
  for (char ch : l) {
    if (!std::isalpha(static_cast<unsigned char>(ch))) refuse(text);
  }
  return 0;  // a name the reader does not know: UTC
}

std::string without_comments(std::string_view text) {
  std::string out;
  int depth = 0;
  for (char ch : text) {
    if (ch == '(') {
      ++depth;
      // The space keeps the words around a comment apart: "1997(x)09:55" becomes "1997 09:55".
      // Comments may nest, and one left open swallows the rest of the text.
      out += ' ';
    } else if (ch == ')' && depth > 0) {
      --depth;
    } else if (depth == 0) {
      out += ch;
    }
  }
  return out;
}

}  // namespace

double read_rfc5322(std::string_view text) {
  std::string flat = without_comments(text);
  for (char& ch : flat) {
    if (ch == ',') ch = ' ';
  }
  std::vector<std::string> t = split_whitespace(flat);
  if (!t.empty() && is_day_name(t[0]) && !all_digits(t[0])) t.erase(t.begin());
  // The old "25-Jun-2010" form of HTTP dates.
  if (!t.empty() && std::count(t[0].begin(), t[0].end(), '-') == 2) {
    std::string first = t[0];
    auto a = first.find('-');
    auto b = first.find('-', a + 1);
    std::vector<std::string> parts = {first.substr(0, a), first.substr(a + 1, b - a - 1),
                                      first.substr(b + 1)};
    t.erase(t.begin());
    t.insert(t.begin(), parts.begin(), parts.end());
  }
  // Day, month, year and time are required and the zone is optional; a date without a time is
  // refused here and left to the next reader.
  if (t.size() < 4 || t.size() > 5) refuse(text);
  if (month_of(t[0]) && all_digits(t[1])) std::swap(t[0], t[1]);  // "Jun 25 2010"
  int mo = month_of(t[1]);
  // These checks come before stol and stoi, so the conversions get short runs of digits and cannot
  // throw.
  if (!all_digits(t[0]) || t[0].size() > 2 || !mo || !all_digits(t[2]) || t[2].size() < 2 ||
      t[2].size() > 4) {
    refuse(text);
  }
  long y = std::stol(t[2]);
  // "49" becomes 2049 and "50" becomes 1950; below, "110" becomes 2010.
  if (t[2].size() == 2) y += y < 50 ? 2000 : 1900;
  if (t[2].size() == 3) y += 1900;
  int h = 0, mi = 0, s = 0;
  if (!read_time(t[3], h, mi, s)) refuse(text);
  long offset = t.size() == 5 ? zone_offset(text, t[4]) : 0;
  return seconds(text, y, mo, std::stoi(t[0]), h, mi, s, offset);
}

double read_iso8601(std::string_view text) {
  std::string s(strip(text));
  // The position need not be moved past a replacement: the new text holds no 'Z', so the loop
  // ends.
  for (std::size_t at = 0; (at = s.find('Z', at)) != std::string::npos;) {
    s.replace(at, 1, "+00:00");
  }
  return parse_iso8601(s);
}

double read_fixed(std::string_view text) {
  auto t = split_whitespace(text);
  if (t.size() != 5) refuse(text);
  std::string zone = t[4];
  if (zone != "UTC" && zone != "GMT") refuse(text);
  int mo = month_of(t[1]);
  if (t[1].size() != 3 || !mo || !all_digits(t[0]) || t[0].size() > 2 || !all_digits(t[2]) ||
      t[2].size() != 4) {
    refuse(text);
  }
  int h = 0, mi = 0, s = 0;
  // read_time alone would also take "15:00"; counting the colons makes the seconds compulsory.
  if (!read_time(t[3], h, mi, s) || std::count(t[3].begin(), t[3].end(), ':') != 2) refuse(text);
  return seconds(text, std::stol(t[2]), mo, std::stoi(t[0]), h, mi, s, 0);
}

std::optional<double> read_date(std::string_view text) {
  for (auto reader : {read_rfc5322, read_iso8601, read_fixed}) {
    try {
      return reader(text);
    } catch (const std::exception&) {
      // the next reader tries
    }
  }
  return std::nullopt;
}

std::function<double()>& robots_clock() {
  // One object serves all callers, so assigning through the returned reference changes the clock
  // for later calls too.
  static std::function<double()> c = [] { return zelto::now(); };
  return c;
}

std::vector<std::string> split_directives(std::string_view v) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (true) {
    std::size_t comma = v.find(',', i);
    std::string piece = strip(v.substr(i, comma == std::string_view::npos ? v.npos : comma - i));
    bool joined = false;
    if (!out.empty()) {
      const std::string& last = out.back();
      auto colon = last.find(':');
      // With "unavailable_after: Monday, 25-Jun-2010 15:00:00 PST, noarchive", the second piece
      // joins the first because only a weekday follows its colon. After that a date follows too,
      // so "noarchive" stays a directive of its own.
      if (colon != std::string::npos && lower(last).starts_with("unavailable_after") &&
          DIRECTIVE_WEEKDAY.test(std::string_view(last).substr(colon + 1))) {
        out.back() += ", " + piece;
        joined = true;
      }
    }
    if (!joined && !piece.empty()) out.push_back(piece);
    if (comma == std::string_view::npos) break;
    i = comma + 1;
  }
  return out;
}

std::vector<std::string> unavailable_dates(const std::vector<std::string>& values) {
  static const Regex kStart(R"(unavailable_after\s*:)", Regex::IGNORECASE);
  static const Regex kAnywhere(R"(unavailable_after\s*:\s*(.+)$)", Regex::IGNORECASE);
  std::vector<std::string> dates;
  for (const auto& v : values) {
    for (const auto& p : split_directives(v)) {
      // match ties the pattern to the start of the piece, and the pattern ensures that find meets
      // a colon.
      if (kStart.match(p)) dates.push_back(strip(std::string_view(p).substr(p.find(':') + 1)));
    }
  }
  // The looser search runs only when no value gave a directive that starts with the rule's name.
  // It finds the date in "googlebot: unavailable_after: 2010-01-01", and takes everything up to
  // the end, commas included.
  if (!dates.empty()) return dates;
  for (const auto& v : values) {
    if (auto m = kAnywhere.search(v)) dates.push_back(strip(m->group(1)));
  }
  return dates;
}

bool unavailable_passed(const std::vector<std::string>& values) {
  if (values.empty()) return false;
  // Read once, so all dates are judged against the same moment. A date equal to it has not passed,
  // and an unreadable one is skipped.
  const double now = robots_clock()();
  for (const auto& text : unavailable_dates(values)) {
    auto t = read_date(text);
    if (t && *t < now) return true;
  }
  return false;
}

}  // namespace zelto
