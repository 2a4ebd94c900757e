// Field values in the notations servers write them: a request line or a
// URL, an address with a port or brackets or a forwarded list, and times as
// epoch numbers, the web server's stamp or ISO 8601.
//
// Deliberate differences from a general ISO 8601 reader: week and ordinal
// dates are refused, and a time must give at least hours and minutes.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/clock.h"
#include "core/text.h"
#include "core/url_split.h"
#include "logformats.h"
#include "text_form.h"

namespace zelto::logformats {

namespace {

const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                               "jul", "aug", "sep", "oct", "nov", "dec"};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool upper_word(std::string_view word) {
  bool cased = false;
  for (char c : word) {
    if (c >= 'a' && c <= 'z') return false;
    if (c >= 'A' && c <= 'Z') cased = true;
  }
  return cased;
}

std::string url_host(const std::string& netloc) {
  std::string host =
      netloc.substr(netloc.rfind('@') == std::string::npos ? 0 : netloc.rfind('@') + 1);
  if (!host.empty() && host[0] == '[') {
    auto close = host.find(']');
    host = host.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return ascii_lower(host);
}

bool is_epoch_text(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_digit(s[i])) ++i;
  if (i < 9 || i > 19) return false;
  if (i == s.size()) return true;
  if (s[i] != '.' || i + 1 == s.size()) return false;
  for (++i; i < s.size(); ++i)
    if (!is_digit(s[i])) return false;
  return true;
}

double scaled_epoch(double x) {
  if (x > 1e17) return x / 1e9;
  if (x > 1e11) return x / 1e3;
  return x;
}

// False when strip() is sure to give the text back as it is: its first and
// last bytes are ASCII and neither space nor control, as the first and last
// bytes of every white space character are not.
bool may_strip(std::string_view s) {
  auto plain = [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b > 0x20 && b < 0x80;
  };
  return s.empty() || !plain(s.front()) || !plain(s.back());
}

std::string stripped(std::string_view s) {
  return may_strip(s) ? strip(s) : std::string(s);
}

// Reads `count` digits (at least `least`) at pos into n.
bool take_digits(std::string_view s, std::size_t& pos, int least, int count, int& n) {
  n = 0;
  int got = 0;
  while (got < count && pos < s.size() && is_digit(s[pos])) n = n * 10 + (s[pos++] - '0'), ++got;
  return got >= least;
}

bool take(std::string_view s, std::size_t& pos, char c) {
  if (pos < s.size() && s[pos] == c) return ++pos, true;
  return false;
}

std::int64_t days_from_civil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return std::int64_t(era) * 146097 + std::int64_t(doe) - 719468;
}

bool valid_day(int y, int m, int d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap);
}

// "02/Jan/2024:03:04:05 +0100", parsed by hand: this runs once per line of
// a combined log, where a general parser would cost more than the match.
std::optional<double> web_server_time(std::string_view s) {
  std::size_t pos = 0;
  int day, year, hour, minute, second, oh = 0, om = 0;
  if (!take_digits(s, pos, 1, 2, day) || !take(s, pos, '/') || pos + 3 > s.size()) return {};
  int month = 0;
  std::string mon = ascii_lower(s.substr(pos, 3));
  for (int i = 0; i < 12; ++i)
    if (mon == kMonths[i]) month = i + 1;
  pos += 3;
  if (!month || !take(s, pos, '/') || !take_digits(s, pos, 4, 4, year) || !take(s, pos, ':') ||
      !take_digits(s, pos, 1, 2, hour) || !take(s, pos, ':') ||
      !take_digits(s, pos, 1, 2, minute) || !take(s, pos, ':') ||
      !take_digits(s, pos, 1, 2, second)) {
    return {};
  }
  std::size_t gap = pos;
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
  if (pos == gap || pos >= s.size()) return {};
  int sign = 0;
  if (s[pos] == 'Z' || s[pos] == 'z') {
    ++pos;
  } else {
    sign = s[pos] == '+' ? 1 : s[pos] == '-' ? -1 : 0;
    if (!sign) return {};
    ++pos;
    if (!take_digits(s, pos, 2, 2, oh)) return {};
    take(s, pos, ':');
    if (!take_digits(s, pos, 2, 2, om)) return {};
  }
  if (pos != s.size() || !valid_day(year, month, day) || hour > 23 || minute > 59 || second > 61 ||
      om > 59) {
    return {};
  }
  double local = double(days_from_civil(year, unsigned(month), unsigned(day))) * 86400 +
                 hour * 3600 + minute * 60 + second;
  return local - sign * (oh * 3600 + om * 60);
}

std::optional<double> iso_time(std::string text) {
  std::string out;
  for (char c : text) out += c == 'Z' ? std::string("+00:00") : std::string(1, c);
  if (out.find('T') == std::string::npos && out.size() >= 12 && is_digit(out[0]) &&
      is_digit(out[1]) && is_digit(out[2]) && is_digit(out[3]) && out[4] == '-' &&
      is_digit(out[5]) && is_digit(out[6]) && out[7] == '-' && is_digit(out[8]) &&
      is_digit(out[9]) && out[10] == ' ' && is_digit(out[11])) {
    out[10] = 'T';
  }
  // The basic calendar form 20240102 becomes 2024-01-02.
  if (out.size() >= 8 && std::all_of(out.begin(), out.begin() + 8, is_digit) &&
      (out.size() == 8 || out[8] == 'T' || out[8] == ' ')) {
    out = out.substr(0, 4) + "-" + out.substr(4, 2) + "-" + out.substr(6);
  }
  try {
    return parse_iso8601(out);
  } catch (const Error&) {
    return {};
  }
}

}  // namespace

void split_url_into(std::string_view value, std::string& path, std::string& host) {
  std::string_view text = value;
  auto space = text.find(' ');
  if (space != std::string_view::npos && upper_word(text.substr(0, space))) {
    auto next = text.find(' ', space + 1);
    text = text.substr(space + 1,
                       next == std::string_view::npos ? std::string_view::npos : next - space - 1);
  }
  if (!text.starts_with("http://") && !text.starts_with("https://")) {
    path.assign(text);
    host.clear();
    return;
  }
  UrlSplit u = url_split(std::string(text));
  path = u.path.empty() ? "/" : u.path;
  if (!u.query.empty()) path += "?" + u.query;
  host = url_host(u.netloc);
}

std::pair<std::string, std::string> split_url(std::string_view value) {
  std::pair<std::string, std::string> out;
  split_url_into(value, out.first, out.second);
  return out;
}

std::pair<std::string, std::string> split_url_value(const Json& value) {
  if (value.is_null() || (value.is_boolean() && !value.get<bool>()) ||
      (value.is_number() && value.get<double>() == 0)) {
    return {"", ""};
  }
  return split_url(text_form(value));
}

std::string bare_ip(std::string_view value) {
  std::string text = stripped(value);
  if (text.empty()) return text;
  if (text[0] == '[') {
    auto close = text.find(']');
    if (close == std::string::npos) return text.substr(1, text.size() - 2);
    return text.substr(1, close - 1);
  }
  if (std::count(text.begin(), text.end(), ':') == 1) return text.substr(0, text.find(':'));
  auto comma = text.find(',');
  if (comma == std::string::npos) return text;  // already stripped
  return strip(std::string_view(text).substr(0, comma));
}

std::string bare_ip_value(const Json& value) {
  if (value.is_null() || (value.is_boolean() && !value.get<bool>()) ||
      (value.is_number() && value.get<double>() == 0)) {
    return "";
  }
  return bare_ip(text_form(value));
}

std::optional<double> when(std::string_view value) {
  if (value.empty()) return {};
  if (is_epoch_text(value)) return scaled_epoch(std::strtod(std::string(value).c_str(), nullptr));
  if (!may_strip(value)) {
    if (auto t = web_server_time(value)) return t;
    return iso_time(std::string(value));
  }
  std::string text = strip(value);
  if (auto t = web_server_time(text)) return t;
  return iso_time(text);
}

std::optional<double> when_value(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (value.is_number()) {
    double x = value.get<double>();
    return std::isfinite(x) ? std::optional<double>(scaled_epoch(x)) : std::nullopt;
  }
  return when(std::string_view(text_form(value)));
}

}  // namespace zelto::logformats
