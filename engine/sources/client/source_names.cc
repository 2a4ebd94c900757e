/*
 * Builds the labels the sources share: a window of days as two ISO dates, and short names cut from
 * addresses. Only dates() depends on the clock and the local time zone, so its result moves on at
 * local midnight.
 */
#include "source_names.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/regex.h"
#include "core/site.h"
#include "core/text.h"
#include "core/url_split.h"

namespace zelto::sources {

namespace {

constexpr std::size_t SAFE_CHARS = 80;
constexpr int LAG_DAYS = 2;  // the services' data trails today by two days

std::string iso_date(std::chrono::sys_days d) {
  std::chrono::year_month_day ymd(d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

}  // namespace

std::pair<std::string, std::string> dates(int days) {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  std::chrono::sys_days today{std::chrono::year(local.tm_year + 1900) /
                              std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)) /
                              std::chrono::day(static_cast<unsigned>(local.tm_mday))};
  auto end = today - std::chrono::days(LAG_DAYS);
  // Both ends count, hence the minus one: on the 20th, 7 days run from the 12th to the 18th.
  auto start = end - std::chrono::days(days - 1);
  return {iso_date(start), iso_date(end)};
}

std::string safe(std::string_view s) {
  static const Regex others("[^A-Za-z0-9]+");
  std::string out = others.sub("-", s);
  // Cut before the trim, so a dash left at the cut goes too; by now the text is ASCII, so no
  // character is split.
  if (out.size() > SAFE_CHARS) out.resize(SAFE_CHARS);
  return strip_chars(out, "-");
}

std::string page_name(std::string_view u) {
  std::string name = safe(url_split(u).path);
  // The path "/" turns into "-", which the trim empties, so a root address ends here.
  return name.empty() ? "home" : name;
}

std::string bare_host(std::string_view u) {
  return address_of(u);
}

std::string join(const std::vector<std::string>& names, std::string_view sep) {
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out += sep;
    out += n;
  }
  return out;
}

}  // namespace zelto::sources
