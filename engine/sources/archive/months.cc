// The kept month files of a site: where they live, the calendar they are
// named by, reading them back and the summaries of the get action.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/errors.h"
#include "core/files.h"
#include "core/regex.h"
#include "core/text.h"
#include "folders/paths/zelto_paths.h"
#include "sources/connect/zelto_connect.h"
#include "sources/google/zelto_google.h"
#include "sources/search_console/zelto_gsc.h"
#include "zelto_archive.h"

namespace zelto::archive {

namespace fs = std::filesystem;
namespace chr = std::chrono;

namespace {

const char* folder_word(Kind kind) {
  return kind == Kind::gsc ? "gsc" : "ga4";
}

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
  return Json{{"month", m.value("month", "")},        {"sessions", number(totals, "sessions")},
              {"organic", number(totals, "organic")}, {"key_events", number(totals, "key_events")},
              {"pages", listed(m, "organic")},        {"complete", complete}};
}

// Whether the site can be archived: a Google account signed in and, for
// Analytics, the site's property chosen (Search Console falls back on the
// domain property of the host).
bool connected(Kind kind, const std::string& host) {
  Json store = google::google_store();
  if (!store.contains("accounts") || store["accounts"].empty()) return false;
  if (kind == Kind::gsc) return true;
  Json sites = connect::sites_record().value("sites", Json::object());
  auto site = sites.find(site_name(host));
  return site != sites.end() && site->is_object() && !site->value("ga4", "").empty();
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
    throw Error("\"" + host + "\" is not a site Zelto keeps months of; open a crawl of the site.");
  }
  return fs::path(paths::data_dir()) / folder_word(kind) / name;
}

std::vector<Json> kept(Kind kind, const std::string& host) {
  fs::path folder = kind == Kind::gsc ? gsc::archive_folder(host) : fs::path();
  if (folder.empty()) folder = site_folder(kind, host);
  static const Regex month_file(R"(\d{4}-\d{2}\.json)");
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::string n = e.path().filename().string();
    if (month_file.fullmatch(n)) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  std::vector<Json> out;
  for (const auto& n : names) {
    std::string text;
    if (!try_read_file(folder / n, text)) continue;
    Json m = Json::parse(text, nullptr, false);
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
  for (const Json& m : kept(kind, host)) months.push_back(summary(kind, m));
  return Json{{"months", months}, {"connected", connected(kind, host)}};
}

void write_month(Kind kind, const std::string& host, const Json& record) {
  fs::path folder = site_folder(kind, host);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    throw Error("Zelto could not make the folder " + folder.string() + " (" + ec.message() +
                "); check that the data folder can be written to.");
  }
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
  chr::year_month_day_last last{chr::year{year} / chr::month{static_cast<unsigned>(month)} /
                                chr::last};
  char buf[8];
  std::snprintf(buf, sizeof buf, "-%02u", static_cast<unsigned>(last.day()));
  return label() + buf;
}

Month Month::plus(int months) const {
  int index = year * 12 + (month - 1) + months;
  return Month{index / 12, index % 12 + 1};
}

std::optional<Month> month_of(const std::string& text) {
  static const Regex shape(R"((\d{4})-(\d{2})(-\d{2})?)");
  if (!shape.fullmatch(text)) return std::nullopt;
  int y = std::stoi(text.substr(0, 4));
  int m = std::stoi(text.substr(5, 2));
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
  if (!m || iso.size() != 10) throw Error("\"" + iso + "\" is not a date of the form YYYY-MM-DD.");
  chr::year_month_day d{chr::year{m->year}, chr::month{static_cast<unsigned>(m->month)},
                        chr::day{static_cast<unsigned>(std::stoi(iso.substr(8, 2)))}};
  return iso_of(chr::sys_days{d} + chr::days{days});
}

}  // namespace zelto::archive
