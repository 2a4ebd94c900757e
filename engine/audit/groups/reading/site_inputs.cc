// The site checks' inputs: the decisions file, dated decisions against the
// review cycle, the review cycle itself and the unique inlinks map.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "core/text.h"
#include "site.h"

namespace zelto::checks::reading {

namespace {

// Plain internal links by target, each with its sources in order.
constexpr std::string_view LINKS_INDEX =
    "CREATE INDEX IF NOT EXISTS links_rel_dst_src ON links(rel, dst, src)";

const char BOM[] = "\xEF\xBB\xBF";

// Days since 1970-01-01 of a proleptic Gregorian date (no check).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool leap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The day number of a real calendar date (year 1 to 9999), or nothing.
std::optional<std::int64_t> day_of(int y, int m, int d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || d < 1) return std::nullopt;
  const int last = kDays[m - 1] + (m == 2 && leap(y) ? 1 : 0);
  if (d > last) return std::nullopt;
  return days_from_civil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
}

bool digits(const std::string& s) {
  if (s.empty()) return false;
  for (char ch : s)
    if (ch < '0' || ch > '9') return false;
  return true;
}

// An ISO date written YYYY-MM-DD, as a day number.
std::optional<std::int64_t> iso_day(const std::string& t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  const std::string y = t.substr(0, 4), m = t.substr(5, 2), d = t.substr(8, 2);
  if (!digits(y) || !digits(m) || !digits(d)) return std::nullopt;
  return day_of(std::stoi(y), std::stoi(m), std::stoi(d));
}

const char* kind_of(const Json& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "a true or false value";
  if (v.is_number()) return "a number";
  if (v.is_string()) return "a text";
  if (v.is_array()) return "a list";
  return "an object";
}

}  // namespace

Decisions read_decisions(Crawl& c) {
  Decisions out;
  const auto p = c.run() / "decisions.json";
  out.path = p.string();
  std::error_code ec;
  if (!std::filesystem::exists(p, ec)) return out;
  std::ifstream in(p, std::ios::binary);
  if (!in || std::filesystem::is_directory(p, ec)) {
    out.problem = "The decisions file " + out.path +
                  " exists but could not be read; make it a readable file (or remove it) and "
                  "audit again.";
    return out;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  if (text.rfind(BOM, 0) == 0 || !is_valid_utf8(text)) return out;  // counts as no file
  Json v;
  try {
    v = loads(text);
  } catch (const Error&) {
    return out;
  }
  if (!v.is_object()) {
    out.problem = "The decisions file " + out.path + " holds " + kind_of(v) +
                  " where one JSON object of decisions is expected; write it as {\"key\": "
                  "value, ...} and audit again.";
    return out;
  }
  out.map = std::move(v);
  return out;
}

bool empty_value(const Json& v) {
  if (v.is_null()) return true;
  if (v.is_boolean()) return !v.get<bool>();
  if (v.is_number()) return v == 0;
  if (v.is_string()) return v.get_ref<const std::string&>().empty();
  if (v.is_array() || v.is_object()) return v.empty();
  return false;
}

std::string plain(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_null()) return "None";
  return dumps(v);
}

std::optional<std::string> review_state(const Json& value, std::int64_t cycle_days,
                                        const std::string& today) {
  if (empty_value(value)) return "nothing recorded";
  const std::string text = dumps(value);  // ", " and ": ", non-ASCII as \uXXXX
  auto m = DATED.search(text);
  if (!m) return "recorded without a date";
  auto when = day_of(std::stoi(m->group(1)), std::stoi(m->group(2)), std::stoi(m->group(3)));
  auto now_day = iso_day(today);
  if (!when || !now_day) return "recorded without a valid date";
  if (*now_day - *when > cycle_days)
    return "last dated " + m->group() + ", older than the review cycle of " +
           std::to_string(cycle_days) + " days";
  return std::nullopt;
}

std::int64_t review_cycle(const Json& decisions) {
  if (!decisions.is_object() || !decisions.contains("review_cycle_days")) return 365;
  const Json& v = decisions["review_cycle_days"];
  if (empty_value(v)) return 365;
  if (!(v.is_string() || v.is_number_integer() || v.is_number_unsigned())) return 365;
  const std::string t = plain(v);
  if (!digits(t) || t.size() > 15) return 365;
  return std::stoll(t);
}

UniqueInlinks::UniqueInlinks(Crawl& c, const std::vector<const std::string*>& pages)
    : c_(c), pages_(pages), counts_(pages.size(), 0) {
  if (!c.has_links()) return;
  // The index answers the count in its own order, the links table never
  // read; made on the first audit of a crawl (the crawl adds no such index),
  // and left out when another writer holds the database, as the count is
  // the same without it.
  try {
    c.db.execute(LINKS_INDEX);
  } catch (const sql::DbError& e) {
    std::fprintf(stderr,
                 "The index of the crawl's links could not be made (%s); the inlinks are "
                 "counted without it, more slowly.\n",
                 e.what());
  }
  // Kept by the page's position: the counts of other targets are not kept.
  c.db.each("SELECT dst, count(DISTINCT src) FROM links WHERE rel='' AND src != dst GROUP BY dst",
            {}, [&](const sql::Row& r) {
              const auto* dst = std::get_if<std::string>(&r[0].raw());
              const std::size_t at = dst ? position(*dst) : counts_.size();
              if (at < counts_.size()) counts_[at] = r[1].as_int();
              return true;
            });
}

std::size_t UniqueInlinks::position(std::string_view u) const {
  auto it = std::lower_bound(pages_.begin(), pages_.end(), u,
                             [](const std::string* a, std::string_view b) { return *a < b; });
  return it != pages_.end() && **it == u ? static_cast<std::size_t>(it - pages_.begin())
                                         : pages_.size();
}

std::int64_t UniqueInlinks::of(const std::string& u) const {
  const std::size_t at = position(u);
  if (at < counts_.size()) return counts_[at];
  if (!c_.has_links()) return 0;
  std::int64_t n = 0;
  c_.db.each("SELECT count(DISTINCT src) FROM links WHERE rel='' AND src != dst AND dst=?", {u},
             [&](const sql::Row& r) {
               n = r[0].as_int();
               return false;
             });
  return n;
}

Final not_written(const std::string& what) {
  return Final{{},
               0,
               1,
               "your written decision (" + what +
                   "; not written yet: write it in the Crawl menu's Written Decisions, or in "
                   "decisions.json beside the crawl, then run the checks again)"};
}

std::optional<Final> unread_decision(const Frame& f, const std::string& key,
                                     const std::string& missing) {
  if (!f.d.problem.empty()) return bad_decision(f, key, "");
  if (!f.d.has(key)) return not_written(missing);
  return std::nullopt;
}

Final bad_decision(const Frame& f, const std::string& key, const std::string& expected) {
  if (!f.d.problem.empty()) return Final{{}, 0, 1, f.d.problem};
  return Final{{},
               0,
               1,
               "The decision \"" + key + "\" in " + f.d.path + " should be " + expected +
                   ", and it holds " + kind_of(f.d.at(key)) +
                   "; correct it and audit again (the other checks are judged)."};
}

std::string cut(const std::string& s, std::size_t n) {
  if (s.size() <= n) return s;
  const std::u32string u = to_u32(s);
  return u.size() <= n ? s : from_u32(std::u32string_view(u).substr(0, n));
}

std::size_t FactsView::size() const {
  std::size_t n = 0;
  for (const auto& r : records) n += r ? 1 : 0;
  return n;
}

const PageFacts* FactsView::find(const std::string& u) const {
  auto it = std::lower_bound(order.begin(), order.end(), u,
                             [](const std::string* a, const std::string& b) { return *a < b; });
  if (it == order.end() || **it != u) return nullptr;
  return records[static_cast<std::size_t>(it - order.begin())].get();
}

}  // namespace zelto::checks::reading
