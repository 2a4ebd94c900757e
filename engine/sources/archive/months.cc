// The kept month files of a site: where they live, the calendar they are
// named by, reading them back and the summaries of the get action.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "archive.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/regex.h"
#include "core/site.h"
#include "core/text.h"
#include "folders/paths/paths.h"
#include "sources/connect/connect.h"
#include "sources/google/google.h"
#include "sources/search_console/search_console.h"

namespace zelto::archive {

namespace fs = std::filesystem;
namespace chr = std::chrono;

namespace {

// Finds, reads, writes and sums up the month files of a site, and does the calendar arithmetic the
// archive relies on. kept loads the records oldest first, and get builds its whole answer from
// that one reading: a summary per month, then day lines that add_window fills day by day and
// newest cuts to the last 90. site_folder settles the directory by kind and host, and write_month
// creates it when needed. Dates travel as zero-padded ISO text, so sorting and comparing strings
// follows the calendar.
const char* folder_word(Kind kind) {
  return kind == Kind::gsc ? "gsc" : "ga4";
}

// A missing member or one that is not a number counts as 0, so a record without some totals still
// gets its summary.
double number(const Json& o, const char* k) {
  auto v = o.find(k);
  return v != o.end() && v->is_number() ? v->get<double>() : 0;
}

std::size_t listed(const Json& o, const char* k) {
  auto v = o.find(k);
  return v != o.end() && v->is_array() ? v->size() : 0;
}

Json summary(Kind kind, const Json& m) {
  const Json totals = m.value("totals", Json::object());
  bool complete = m.value("complete", false);
  if (kind == Kind::gsc) {
    return Json{
        {"month", m.value("month", "")},      {"pages", listed(m, "pages")},
        {"clicks", number(totals, "clicks")}, {"impressions", number(totals, "impressions")},
        {"queries", listed(m, "queries")},    {"complete", complete}};
  }
  // In an Analytics record "organic" stands for two things: a session count inside totals, and at
  // the top level the list of landing pages, whose length is the "pages" figure here.
  return Json{{"month", m.value("month", "")},        {"sessions", number(totals, "sessions")},
              {"organic", number(totals, "organic")}, {"key_events", number(totals, "key_events")},
              {"pages", listed(m, "organic")},        {"complete", complete}};
}

// Whether the site can be archived: a Google account signed in and, for
// Analytics, the site's property chosen (Search Console falls back on the
// domain property of the host).
bool connected(Kind kind, const std::string& host) {
  Json store = google::google_store();
  // One signed-in account is enough at this point; whether it can read this site is not checked.
  if (!store.contains("accounts") || store["accounts"].empty()) return false;
  if (kind == Kind::gsc) return true;
  return !connect::site_choices(host).value("ga4", "").empty();
}

// The days the dashboards draw, the newest archived ones, and the searches
// of the newest month that has them.
constexpr std::size_t DAYS_SHOWN = 90;
constexpr std::size_t TOP_QUERIES = 50;

// The bound a record states in "from" or "to", or else the first or last day of its month:
// "2024-02" without a "to" gives 2024-02-29. The month is dereferenced unchecked, which holds for
// records from kept, where it was already parsed.
std::string window_day(const Json& m, const char* k) {
  auto v = m.find(k);
  if (v != m.end() && v->is_string() && v->get<std::string>().size() == 10)
    return v->get<std::string>();
  Month month = *month_of(m["month"].get<std::string>());
  return std::string(k) == "from" ? month.first_day() : month.last_day();
}

// Every day of a month's window, as [date, figures…] with `width` figures:
// the day's row as read, 0 for a day the service gave no row (it had
// nothing), null for a figure the month was read without.
void add_window(const Json& m, const Json& rows, std::size_t width, Json& out) {
  std::map<std::string, const Json*> by_day;
  std::size_t read = width;  // the figures every row of the month carries
  for (const Json& r : rows) {
    if (!r.is_array() || r.empty() || !r[0].is_string()) continue;
    by_day[r[0].get<std::string>()] = &r;
    // Finds how many figures the shortest row has. If an Analytics month has rows of two figures
    // where width is 3, read becomes 2, and a day without a row gets [date, 0, 0, null]. A month
    // with no rows keeps read at width, so its days are all zeros.
    read = std::min(read, r.size() - 1);
  }
  const std::string last = window_day(m, "to");
  // Both ends are included, and comparing the text works because ISO dates sort by time.
  for (std::string d = window_day(m, "from"); d <= last; d = add_days(d, 1)) {
    Json row = Json::array({d});
    auto at = by_day.find(d);
    for (std::size_t i = 1; i <= width; ++i) {
      // A day that has a row but lacks this figure falls through to null, not 0, so an unknown
      // figure stays apart from a day with nothing.
      if (at != by_day.end() && i < at->second->size() && (*at->second)[i].is_number())
        row.push_back((*at->second)[i]);
      else if (at == by_day.end() && i <= read)
        row.push_back(0);
      else
        row.push_back(nullptr);
    }
    out.push_back(std::move(row));
  }
}

Json newest(Json days) {
  if (days.size() <= DAYS_SHOWN) return days;
  Json out = Json::array();
  // Expects the days oldest first, as kept orders the months: of 100 days, the ones from index 10
  // on remain.
  for (std::size_t i = days.size() - DAYS_SHOWN; i < days.size(); ++i)
    out.push_back(std::move(days[i]));
  return out;
}

// The Search Console day lines: [date, clicks, impressions] of Web search,
// and of Discover for the months read with the other search types.
void gsc_days(const std::vector<Json>& months, Json& answer) {
  Json web = Json::array(), discover = Json::array();
  for (const Json& m : months) {
    add_window(m, m.value("days", Json::array()), 2, web);
    auto types = m.find("types");
    // A month read without the other types adds no Discover days at all. One that has types but no
    // "discover" part was asked and had nothing, so the next lines give it zeros.
    if (types == m.end() || !types->is_object()) continue;
    Json part = types->value("discover", Json::object());
    add_window(m, part.value("days", Json::array()), 2, discover);
  }
  answer["days"] = newest(std::move(web));
  answer["discover"] = newest(std::move(discover));
  Json top = Json::array();
  std::string month;
  // Walks back from the newest month and stops at the first that yields a usable row, so the
  // searches of two months are not mixed.
  for (auto m = months.rbegin(); m != months.rend() && top.empty(); ++m) {
    for (const Json& q : m->value("queries", Json::array())) {
      if (top.size() >= TOP_QUERIES) break;
      // A row must hold query, clicks, impressions and position, the order the pull writes them
      // in.
      if (!q.is_array() || q.size() < 4) continue;
      top.push_back(
          Json{{"query", q[0]}, {"clicks", q[1]}, {"impressions", q[2]}, {"position", q[3]}});
      month = m->value("month", "");
    }
  }
  answer["top"] = Json{{"month", month}, {"queries", top}};
}

// The Analytics day lines: [date, sessions, organic sessions, key events].
void ga4_days(const std::vector<Json>& months, Json& answer) {
  Json days = Json::array();
  for (const Json& m : months) add_window(m, m.value("days", Json::array()), 3, days);
  answer["days"] = newest(std::move(days));
}

}  // namespace

std::string site_name(const std::string& host) {
  std::string h = lower(host);
  if (h.starts_with("www.")) h.erase(0, 4);
  return h;
}

fs::path site_folder(Kind kind, const std::string& host) {
  std::string name = site_name(host);
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    throw Error(host.empty()
                    ? "No site was named: open a crawl of the site, then try again."
                    : "The address \"" + host +
                          "\" is not a site Zelto keeps months of: open a crawl of the site.");
  }
  const fs::path root = fs::path(paths::data_dir()) / folder_word(kind);
  // The site's months under any spelling an earlier version kept them by;
  // a new site's under its key.
  const std::vector<std::string> names = folder_names(host);
  for (const std::string& kept : names) {
    std::error_code ec;
    if (kept.find('/') == std::string::npos && fs::is_directory(root / kept, ec))
      return root / kept;
  }
  // No folder exists yet, so this is where a new one would go; write_month creates it, while
  // reading leaves the disk as it is.
  return root / (names.empty() ? name : names.front());
}

std::vector<Json> kept(Kind kind, const std::string& host) {
  fs::path folder = kind == Kind::gsc ? gsc::archive_folder(host) : fs::path();
  if (folder.empty()) folder = site_folder(kind, host);
  static const Regex month_file(R"(\d{4}-\d{2}\.json)");
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code passed in, a folder that does not exist gives no entries instead of
  // throwing, so a site without an archive has an empty list.
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::string n = e.path().filename().string();
    if (month_file.fullmatch(n)) names.push_back(n);
  }
  // The names have a fixed width with the year first, so alphabetical order is also oldest first;
  // the day lines and the search for the newest queries depend on it.
  std::sort(names.begin(), names.end());
  std::vector<Json> out;
  for (const auto& n : names) {
    std::string text;
    if (!try_read_file(folder / n, text)) continue;
    Json m = try_parse_json(text);
    // The order of the tests matters: value throws on anything but an object. Later code parses
    // the month without checking again, so a record that fails here must not get through.
    if (m.is_discarded() || !m.is_object() || !m.value("month", Json()).is_string() ||
        !month_of(m["month"].get<std::string>())) {
      continue;
    }
    out.push_back(std::move(m));
  }
  return out;
}

Json get(Kind kind, const std::string& host) {
  Json months = Json::array();
  std::vector<Json> all = kept(kind, host);
  for (const Json& m : all) months.push_back(summary(kind, m));
  Json answer{{"months", months}, {"connected", connected(kind, host)}};
  if (kind == Kind::gsc)
    gsc_days(all, answer);
  else
    ga4_days(all, answer);
  return answer;
}

void write_month(Kind kind, const std::string& host, const Json& record) {
  fs::path folder = site_folder(kind, host);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    throw Error("Zelto could not make the folder " + folder.string() + " (" + ec.message() +
                "); check that the data folder can be written to.");
  }
  // The file name comes from the record's own month, and at throws if there is none.
  write_atomic(folder / (record.at("month").get<std::string>() + ".json"), dumps(record));
}

// ---- The calendar ----------------------------------------------------------------

std::string Month::label() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d", year, month);
  return buf;
}

std::string Month::first_day() const {
  return label() + "-01";
}

std::string Month::last_day() const {
  // The calendar type knows leap years: February gives 29 in 2024 and 28 in 2023.
  chr::year_month_day_last last{chr::year{year} / chr::month{static_cast<unsigned>(month)} /
                                chr::last};
  char buf[8];
  std::snprintf(buf, sizeof buf, "-%02u", static_cast<unsigned>(last.day()));
  return label() + buf;
}

Month Month::plus(int months) const {
  // Counts months from year 0 with January as 0, so steps cross years by themselves: 2024-01 plus
  // -1 is 24287, which divides into 2023 with remainder 11, December 2023.
  int index = year * 12 + (month - 1) + months;
  return Month{index / 12, index % 12 + 1};
}

std::optional<Month> month_of(const std::string& text) {
  static const Regex shape(R"((\d{4})-(\d{2})(-\d{2})?)");
  if (!shape.fullmatch(text)) return std::nullopt;
  int y = std::stoi(text.substr(0, 4));
  int m = std::stoi(text.substr(5, 2));
  // The pattern accepts any two digits, so months such as 00 or 13 are turned away here. The day
  // of a full date is not looked at.
  if (m < 1 || m > 12) return std::nullopt;
  return Month{y, m};
}

namespace {

std::string iso_of(chr::sys_days day) {
  chr::year_month_day d{day};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

}  // namespace

std::string today_utc() {
  return iso_of(chr::floor<chr::days>(chr::system_clock::now()));
}

std::string add_days(const std::string& iso, int days) {
  auto m = month_of(iso);
  // month_of also accepts "YYYY-MM", so the length test is what makes sure there is a day to read.
  if (!m || iso.size() != 10) throw Error("\"" + iso + "\" is not a date of the form YYYY-MM-DD.");
  chr::year_month_day d{chr::year{m->year}, chr::month{static_cast<unsigned>(m->month)},
                        chr::day{static_cast<unsigned>(std::stoi(iso.substr(8, 2)))}};
  // Adding on a count of days carries over months and leap days: 2024-03-01 moved by -1 is
  // 2024-02-29.
  return iso_of(chr::sys_days{d} + chr::days{days});
}

}  // namespace zelto::archive
