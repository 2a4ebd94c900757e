// Dates: the ISO 8601 date reader, the audit's today, the date an HTTP
// Last-Modified value states, and the date checks RI-004 and RI-006.
#include <cstdio>
#include <cstdlib>

#include "core/clock.h"
#include "core/errors.h"
#include "core/regex.h"
#include "core/text.h"
#include "schema_markup.h"

namespace zelto::checks::schema_markup {

using namespace std::chrono;

namespace {

const Regex HTTP_DATE(
    R"(^\s*(?:(?:mon|tue|wed|thu|fri|sat|sun)\s*,\s*)?(\d{1,2})\s+(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)\s+(\d{2,4})\s+(\d{2}):(\d{2})(?::(\d{2}))?\s+([+-]\d{4}|ut|gmt|z|[ecmp][sd]t|[a-ik-z])\s*(?:\([^()]*\))?\s*$)",
    Regex::IGNORECASE);
const std::vector<std::string> MONTHS = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr int kFutureSlack = 1;   // days: tomorrow is not yet the future
constexpr int kSitemapSlack = 7;  // days the sitemap's lastmod may run ahead
constexpr int kHeaderSlack = 1;   // days the JSON-LD may run ahead of Last-Modified

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

int num(std::string_view s) {
  return std::atoi(std::string(s).c_str());
}

std::optional<Day> calendar(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return std::nullopt;
  Day v{year{y}, month{static_cast<unsigned>(m)}, std::chrono::day{static_cast<unsigned>(d)}};
  if (!v.ok()) return std::nullopt;
  return v;
}

// The ISO week date: week w (1 to 52 or 53) and weekday wd (1 Monday to 7).
std::optional<Day> week_date(int y, int w, int wd) {
  if (y < 1 || y > 9999 || w < 1 || wd < 1 || wd > 7) return std::nullopt;
  sys_days jan4 = year{y} / January / 4;
  unsigned iso_wd = weekday{jan4}.iso_encoding();
  sys_days week1 = jan4 - days{iso_wd - 1};
  sys_days next_jan4 = year{y + 1} / January / 4;
  sys_days next_week1 = next_jan4 - days{weekday{next_jan4}.iso_encoding() - 1};
  int weeks = static_cast<int>((next_week1 - week1).count() / 7);
  if (w > weeks) return std::nullopt;
  return Day{week1 + days{(w - 1) * 7 + (wd - 1)}};
}

// YYYYMMDD or YYYYWwwD at the start of s (8 characters).
std::optional<Day> basic(std::string_view s) {
  if (s.size() < 8) return std::nullopt;
  if (all_digits(s.substr(0, 8)))
    return calendar(num(s.substr(0, 4)), num(s.substr(4, 2)), num(s.substr(6, 2)));
  if (all_digits(s.substr(0, 4)) && s[4] == 'W' && all_digits(s.substr(5, 3)))
    return week_date(num(s.substr(0, 4)), num(s.substr(5, 2)), num(s.substr(7, 1)));
  return std::nullopt;
}

}  // namespace

void Lastmods::note(std::string_view url, Day d) {
  const std::size_t i = table_ ? table_->find(url) : AddressTable::npos;
  if (i != AddressTable::npos) {
    auto& kept = by_position_[i];
    if (!kept || sys_days{d} > sys_days{*kept}) kept = d;
    return;
  }
  auto [it, fresh] = others_.emplace(std::string(url), d);
  if (!fresh && sys_days{d} > sys_days{it->second}) it->second = d;
}

const Day* Lastmods::find(std::string_view url) const {
  const std::size_t i = table_ ? table_->find(url) : AddressTable::npos;
  if (i != AddressTable::npos) return by_position_[i] ? &*by_position_[i] : nullptr;
  auto it = others_.find(url);
  return it == others_.end() ? nullptr : &it->second;
}

std::optional<Day> day_of_text(std::string_view text) {
  std::u32string u = to_u32(strip(text));
  if (u.size() > 10) u.resize(10);
  std::string s = from_u32(u);
  if (s.size() != u.size()) return std::nullopt;  // non-ASCII never reads as a date
  const std::size_t n = s.size();
  auto dig = [&](std::size_t at, std::size_t len) {
    return all_digits(std::string_view(s).substr(at, len));
  };
  if (n == 10 && dig(0, 4) && s[4] == '-' && dig(5, 2) && s[7] == '-' && dig(8, 2))
    return calendar(num(s.substr(0, 4)), num(s.substr(5, 2)), num(s.substr(8, 2)));
  if (n == 10 && dig(0, 4) && s[4] == '-' && s[5] == 'W' && dig(6, 2) && s[8] == '-' && dig(9, 1))
    return week_date(num(s.substr(0, 4)), num(s.substr(6, 2)), num(s.substr(9, 1)));
  if (n == 8 && dig(0, 4) && s[4] == '-' && s[5] == 'W' && dig(6, 2))
    return week_date(num(s.substr(0, 4)), num(s.substr(6, 2)), 1);
  if (n == 7 && dig(0, 4) && s[4] == 'W' && dig(5, 2))
    return week_date(num(s.substr(0, 4)), num(s.substr(5, 2)), 1);
  if (n == 8 || n == 10) return basic(s);
  return std::nullopt;
}

std::optional<Day> day(const Json& v) {
  if (v.is_string()) return day_of_text(v.get<std::string>());
  if (v.is_number_integer()) return day_of_text(v.dump());
  if (v.is_number_float()) return day_of_text(float_repr(v.get<double>()));
  return std::nullopt;
}

std::string iso(Day d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

std::optional<Day> header_day(std::string_view text) {
  auto m = HTTP_DATE.search(text);
  if (!m) return std::nullopt;
  int y = num(m->group(3));
  if (m->group(3).size() == 2) y += y < 50 ? 2000 : 1900;
  if (m->group(3).size() == 3) y += 1900;
  if (num(m->group(4)) > 23 || num(m->group(5)) > 59 || (m->matched(6) && num(m->group(6)) > 60))
    return std::nullopt;
  std::string zone = m->group(7);
  if ((zone[0] == '+' || zone[0] == '-') && num(zone.substr(3, 2)) > 59) return std::nullopt;
  int mon = 0;
  for (std::size_t i = 0; i < MONTHS.size(); ++i) {
    if (ascii_lower(m->group(2)) == MONTHS[i]) mon = static_cast<int>(i) + 1;
  }
  return calendar(y, mon, num(m->group(1)));
}

Day today() {
  const char* fixed = std::getenv("ZELTO_TODAY");
  std::string text = fixed && *fixed ? fixed : format_local(zelto::now(), "%Y-%m-%d");
  std::string s = strip(text);
  if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
    if (auto d = day_of_text(s)) return *d;
  }
  throw Error("ZELTO_TODAY must be a date written as YYYY-MM-DD, such as 2025-06-10, but it is \"" +
              text + "\"; correct it or unset it to use today's date.");
}

Answer dates(const Run& r, const std::string& u, const Blocks& blocks) {
  std::optional<Day> pub, mod;
  for (const auto& b : blocks) {
    if (!b.value) continue;
    all_nodes(*b.value, [&](const Json& n) {
      if (!pub) {
        if (const Json* v = member(n, "datePublished")) pub = day(*v);
      }
      if (!mod) {
        if (const Json* v = member(n, "dateModified")) mod = day(*v);
      }
      return !(pub && mod);
    });
  }
  std::vector<std::string> parts;
  if (pub && mod && sys_days{*mod} < sys_days{*pub})
    parts.push_back("dateModified " + iso(*mod) + " is before datePublished " + iso(*pub));
  const sys_days horizon = sys_days{r.today} + days{kFutureSlack};
  if (pub && sys_days{*pub} > horizon)
    parts.push_back("datePublished " + iso(*pub) + " is in the future");
  if (mod && sys_days{*mod} > horizon)
    parts.push_back("dateModified " + iso(*mod) + " is in the future");
  std::optional<Day> newest = mod ? mod : pub;
  const Day* lm = r.lastmod.find(u);
  if (newest && lm && sys_days{*lm} > sys_days{*newest} + days{kSitemapSlack}) {
    parts.push_back("the sitemap's lastmod " + iso(*lm) +
                    " says the page changed after its own dateModified " + iso(*newest));
  }
  if (newest) {
    auto values = r.c->header(u, "last-modified");
    if (!values.empty()) {
      auto h = header_day(values.front());
      if (h && sys_days{*newest} > sys_days{*h} + days{kHeaderSlack})
        parts.push_back("dateModified " + iso(*newest) + " is after the Last-Modified header " +
                        iso(*h));
    }
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "; ") + p;
  return out;
}

Answer valid_until(const Run& r, const Blocks& blocks) {
  for (const Json* o : offers(blocks)) {
    const Json* v = member(*o, "priceValidUntil");
    if (!v) continue;
    auto d = day(*v);
    if (d && sys_days{*d} < sys_days{r.today}) return "priceValidUntil " + iso(*d) + " has passed";
  }
  return {};
}

}  // namespace zelto::checks::schema_markup
