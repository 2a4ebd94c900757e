// The hreflang versions of a crawl and the countries their visitors come
// from (`international get RUN`), for the International view's Markets tab.
//
// A version is a language code (lower-cased, x-default left out) that an HTML
// page answering 200 gives to its own URL in its hreflang annotations; that
// page is one of the version's URLs. A page naming itself under two codes
// belongs to both. For each version:
//   region      the code's second part when it is two letters ("de-at": at),
//               else empty;
//   urls        its pages, in alphabetical order; pages, their number;
//   indexable   those without "noindex" in their robots meta and whose
//               canonical is empty or the page itself;
//   pages_all   every distinct URL any annotation of the crawl gives for the
//               code, crawled or not;
//   clicks      the Search Console clicks of its URLs (the crawl's clicks by
//               page and country), clicks_by the same by country, largest
//               first, and own_clicks those from the region's country;
//   sessions    the GA4 organic sessions of its URLs by landing page and
//               country, sessions_by by country.
// Country codes are ISO 3166-1 two-letter codes in lower case: Search
// Console's three-letter codes are turned into them through the iso-codes
// table (a code it does not list is kept as it came).
// `gsc` and `ga4` say whether those rows were read with the crawl, `days`
// is Search Console's period, and `accept_language` the result of the
// Accept-Language test of the crawl's checks, when it was judged.
#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "core/errors.h"
#include "core/json_parse.h"
#include "core/page_noindex.h"
#include "core/sqlite.h"
#include "crawl_tools.h"
#include "folders/bodies/bodies.h"

namespace zelto::crawltools {

namespace {

constexpr const char* kIsoCountries = "/usr/share/iso-codes/json/iso_3166-1.json";
constexpr const char* kAcceptLanguageCheck = "TE-020";

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string without_fragment(const std::string& url) {
  return url.substr(0, url.find('#'));
}

// Three-letter country codes to two-letter ones, both lower-cased.
const std::map<std::string, std::string>& alpha3_table() {
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> out;
    std::ifstream in(kIsoCountries);
    Json doc = try_parse_json(in);
    if (doc.is_discarded() || !doc.contains("3166-1")) return out;
    for (const Json& c : doc["3166-1"]) {
      if (c.contains("alpha_3") && c.contains("alpha_2"))
        out[lower(c["alpha_3"].get<std::string>())] = lower(c["alpha_2"].get<std::string>());
    }
    return out;
  }();
  return table;
}

std::string country_code(const std::string& code) {
  std::string c = lower(code);
  if (c.size() != 3) return c;
  auto found = alpha3_table().find(c);
  return found == alpha3_table().end() ? c : found->second;
}

std::string region_of(const std::string& code) {
  auto dash = code.find('-');
  if (dash == std::string::npos) return "";
  std::string r = code.substr(dash + 1);
  r = r.substr(0, r.find('-'));
  bool letters = r.size() == 2 && std::isalpha(static_cast<unsigned char>(r[0])) &&
                 std::isalpha(static_cast<unsigned char>(r[1]));
  return letters ? r : "";
}

struct Page {
  int status = 0;
  bool html = false;
  bool indexable = false;
};

std::map<std::string, Page> pages_of(sql::Db& db) {
  std::map<std::string, Page> out;
  db.each(
      "SELECT url, status, content_type, " + noindex_sql(db, "r") + ", canonical FROM responses r",
      {}, [&](const sql::Row& r) {
        Page p;
        p.status = static_cast<int>(r[1].as_int());
        p.html = lower(r[2].as_text()).find("html") != std::string::npos;
        std::string canonical = r[4].as_text();
        p.indexable = r[3].as_text().empty() && (canonical.empty() || canonical == r[0].as_text());
        out[r[0].as_text()] = p;
        return true;
      });
  return out;
}

bool has_table(sql::Db& db, const char* name) {
  return db.scalar("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?", {name})
             .as_int() > 0;
}

// The rows of one source kind, keyed "url|country", summed by URL and
// country; `field` names the count in the row's data.
using ByCountry = std::map<std::string, std::map<std::string, double>>;

bool read_counts(sql::Db& db, const char* source, const char* kind, const char* field,
                 ByCountry& out) {
  bool any = false;
  db.each("SELECT key, data FROM source_rows WHERE source=? AND kind=?", {source, kind},
          [&](const sql::Row& r) {
            any = true;
            std::string key = r[0].as_text();
            auto bar = key.rfind('|');
            if (bar == std::string::npos) return true;
            Json data = try_parse_json(r[1].as_text());
            if (!data.is_object() || !data.contains(field) || !data[field].is_number()) return true;
            out[key.substr(0, bar)][country_code(key.substr(bar + 1))] += data[field].get<double>();
            return true;
          });
  return any;
}

// A version's counts over its URLs: the total, by country largest first
// (ties by code), and the count from `own`.
void put_counts(Json& v, const ByCountry& rows, const std::vector<std::string>& urls,
                const char* total_key, const char* by_key, const char* own_key,
                const std::string& own) {
  std::map<std::string, double> sum;
  double total = 0;
  for (const std::string& u : urls) {
    auto found = rows.find(u);
    if (found == rows.end()) continue;
    for (const auto& [country, n] : found->second) {
      sum[country] += n;
      total += n;
    }
  }
  std::vector<std::pair<std::string, double>> by(sum.begin(), sum.end());
  std::stable_sort(by.begin(), by.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  Json list = Json::array();
  for (const auto& [country, n] : by)
    list.push_back(Json::array({country, static_cast<std::int64_t>(n)}));
  v[total_key] = static_cast<std::int64_t>(total);
  v[by_key] = list;
  if (own_key) {
    auto found = sum.find(own);
    v[own_key] = static_cast<std::int64_t>(found == sum.end() ? 0 : found->second);
  }
}

std::string setting(sql::Db& db, const char* key) {
  if (!has_table(db, "settings")) return "";
  return db.scalar("SELECT coalesce((SELECT value FROM settings WHERE key=?), '')", {key})
      .as_text();
}

// The Accept-Language test's result line from the checks' summary, when
// the crawl's checks judged any URL; null otherwise.
Json accept_language(const fs::path& run_dir) {
  std::ifstream in(run_dir / "checks_summary.json");
  if (!in) return nullptr;
  Json summary = try_parse_json(in);
  if (!summary.is_array()) return nullptr;
  for (const Json& c : summary) {
    if (!c.is_object() || c.value("check", "") != kAcceptLanguageCheck) continue;
    std::int64_t judged = c.value("pages_judged", std::int64_t{0});
    if (judged <= 0) return nullptr;
    std::int64_t found = c.value("findings", std::int64_t{0});
    return std::to_string(found) + " of " + std::to_string(judged) +
           (judged == 1 ? " URL" : " URLs") + " answered with other content for another language";
  }
  return nullptr;
}

}  // namespace

Json markets(const fs::path& run_dir, const HreflangOf& hreflang) {
  sql::Db db = bodies::ro(run_dir.string());
  std::map<std::string, Page> pages = pages_of(db);
  std::map<std::string, std::set<std::string>> own;  // code -> its pages
  std::map<std::string, std::set<std::string>> all;  // code -> every target named
  for (const auto& [url, annotations] : hreflang) {
    auto page = pages.find(url);
    bool answered = page != pages.end() && page->second.status == 200 && page->second.html;
    for (const auto& [lang, target] : annotations) {
      std::string code = lower(lang);
      if (code.empty() || code == "x-default") continue;
      all[code].insert(without_fragment(target));
      if (answered && without_fragment(target) == without_fragment(url)) own[code].insert(url);
    }
  }
  ByCountry clicks, sessions;
  bool gsc =
      has_table(db, "source_rows") && read_counts(db, "gsc", "page_country", "clicks", clicks);
  bool ga4 = has_table(db, "source_rows") &&
             read_counts(db, "ga4", "landing_country", "sessions", sessions);
  Json versions = Json::array();
  for (const auto& [code, set] : own) {
    std::vector<std::string> urls(set.begin(), set.end());
    std::int64_t indexable = std::count_if(
        urls.begin(), urls.end(), [&](const std::string& u) { return pages[u].indexable; });
    Json v = {{"code", code},           {"region", region_of(code)},
              {"urls", urls},           {"pages", static_cast<std::int64_t>(urls.size())},
              {"indexable", indexable}, {"pages_all", static_cast<std::int64_t>(all[code].size())}};
    put_counts(v, clicks, urls, "clicks", "clicks_by", "own_clicks", region_of(code));
    put_counts(v, sessions, urls, "sessions", "sessions_by", nullptr, "");
    versions.push_back(std::move(v));
  }
  std::string days = setting(db, "gsc_days");
  Json out = {{"versions", versions},
              {"gsc", gsc},
              {"ga4", ga4},
              {"days", days.empty() ? Json(nullptr) : Json(std::atoll(days.c_str()))},
              {"accept_language", accept_language(run_dir)}};
  return out;
}

}  // namespace zelto::crawltools
