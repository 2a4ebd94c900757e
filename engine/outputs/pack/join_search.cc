// The search join: Search Console positions, top queries and URL
// inspection, and Google Analytics landing figures, copied onto the pages
// whose address a stored row matches, with the pack's three summaries.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/numbers.h"
#include "core/text.h"
#include "pack.h"
#include "pack_steps.h"

namespace zelto::pack {

namespace {

const Json* field(const Json& m, std::string_view k) {
  if (!m.is_object()) return nullptr;
  auto it = m.find(k);
  return it == m.end() ? nullptr : &*it;
}

// A value read as a number: numbers as they are, text that spells a decimal
// number; missing, null, zero or empty gives 0. Other values fail.
double number_of(const Json* v) {
  if (!truthy(v)) return 0;
  if (v->is_number()) return v->get<double>();
  if (v->is_boolean()) return 1;
  if (v->is_string()) {
    std::string t = strip(v->get_ref<const std::string&>());
    std::string_view s = t;
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    double out = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec == std::errc() && end == s.data() + s.size() && !s.empty() && std::isfinite(out)) {
      return out;
    }
  }
  throw Error("A stored search figure, " + dumps(*v) +
              ", is not a number; the crawl database is damaged. Import the data source again.");
}

std::int64_t whole(const Json* v) {
  return static_cast<std::int64_t>(std::trunc(number_of(v)));
}

// The query order: most clicks, then most impressions, then query text.
bool query_before(const Json& a, const Json& b) {
  auto ka = std::make_tuple(-a[1].get<std::int64_t>(), -a[2].get<std::int64_t>(),
                            std::cref(a[0].get_ref<const std::string&>()));
  auto kb = std::make_tuple(-b[1].get<std::int64_t>(), -b[2].get<std::int64_t>(),
                            std::cref(b[0].get_ref<const std::string&>()));
  return ka < kb;
}

void positions(sql::Db& db, Json& pages) {
  Json m = source_rows(db, "gsc", "page");
  if (m.empty()) return;
  auto find = finder(m);
  for (auto& p : pages) {
    const Json* r = find(p["url"].get<std::string>());
    const Json* pos = r ? field(*r, "position") : nullptr;
    if (pos && !pos->is_null()) p["g_pos"] = round_half_even(number_of(pos), 1);
  }
}

void queries(sql::Db& db, Json& pages, Json& d) {
  Json m = source_rows(db, "gsc", "query_page");
  if (m.empty()) return;
  Json groups = Json::object();
  for (const auto& [key, data] : m.items()) {
    auto bar = key.find('|');
    if (bar == std::string::npos || bar + 1 == key.size()) continue;
    Json entry = Json::array({key.substr(0, bar), whole(field(data, "clicks")),
                              whole(field(data, "impressions")),
                              round_half_even(number_of(field(data, "position")), 1)});
    groups[key.substr(bar + 1)].push_back(std::move(entry));
  }
  auto find = finder(groups);
  for (auto& p : pages) {
    const Json* g = find(p["url"].get<std::string>());
    if (!g || !g->is_array() || g->empty()) continue;
    std::vector<Json> rows(g->begin(), g->end());
    std::stable_sort(rows.begin(), rows.end(), query_before);
    p["g_queries"] = rows.size();
    p["g_query"] = rows[0][0];
    Json top = Json::array();
    for (std::size_t i = 0; i < rows.size() && i < static_cast<std::size_t>(TOP_QUERIES); ++i) {
      top.push_back(rows[i]);
    }
    p["g_q"] = std::move(top);
  }
  d["gsc_queries"] = Json{{"pages", count_holding(pages, "g_queries")}, {"kept", TOP_QUERIES}};
}

void inspections(sql::Db& db, Json& pages, Json& d) {
  Json m = source_rows(db, "gsc", "inspection");
  if (m.empty()) return;
  auto find = finder(m);
  for (auto& p : pages) {
    const Json* r = find(p["url"].get<std::string>());
    if (!r) continue;
    const Json* st = field(*r, "indexStatusResult");
    Json status = truthy(st) ? *st : Json::object();
    const Json* coverage = field(status, "coverageState");
    const Json* verdict = field(status, "verdict");
    p["g_verdict"] = truthy(coverage) ? *coverage : truthy(verdict) ? *verdict : Json("");
    p["g_pass"] = truthy(verdict) ? *verdict : Json("");
    if (const Json* c = field(status, "googleCanonical"); truthy(c)) p["g_canonical"] = *c;
    if (const Json* t = field(status, "lastCrawlTime"); truthy(t)) {
      std::string s = t->is_string() ? t->get<std::string>() : dumps(*t);
      p["g_lastcrawl"] = s.substr(0, 10);
    }
  }
  d["gsc_inspected"] = count_holding(pages, "g_pass");
}

Json ga4_said(sql::Db& db) {
  try {
    auto row = db.query_one("SELECT value FROM settings WHERE key='source_ga4'");
    if (!row) return "";
    if ((*row)[0].is_null()) return nullptr;
    return (*row)[0].as_text();
  } catch (const sql::DbError& e) {
    if (!operational(e)) throw;
    return "";
  }
}

void analytics(sql::Db& db, Json& pages, Json& d) {
  Json organic = source_rows(db, "ga4", "landing_organic");
  Json ai = source_rows(db, "ga4", "landing_ai");
  Json views = source_rows(db, "ga4", "views");
  if (organic.empty() && ai.empty() && views.empty()) return;
  auto find_organic = finder(organic);
  auto find_ai = finder(ai);
  auto find_views = finder(views);
  for (auto& p : pages) {
    std::string url = p["url"].get<std::string>();
    if (const Json* r = find_organic(url)) {
      double sessions = number_of(field(*r, "sessions"));
      p["ga_sessions"] = static_cast<std::int64_t>(std::trunc(sessions));
      p["ga_keyev"] = whole(field(*r, "keyEvents"));
      if (sessions != 0) {
        p["ga_engrate"] = round_half_even(number_of(field(*r, "engagedSessions")) / sessions, 4);
      }
    }
    if (const Json* r = find_ai(url)) p["ga_ai"] = whole(field(*r, "sessions"));
    if (const Json* r = find_views(url)) {
      const Json* spv = field(*r, "screenPageViews");
      const Json* v = field(*r, "views");
      p["ga_views"] = whole(truthy(spv) ? spv : truthy(v) ? v : nullptr);
    }
  }
  d["ga4"] = Json{{"pages", count_holding(pages, "ga_sessions")}, {"said", ga4_said(db)}};
}

}  // namespace

void join_search(sql::Db& db, Json& pages, Json& d) {
  positions(db, pages);
  queries(db, pages, d);
  inspections(db, pages, d);
  analytics(db, pages, d);
}

}  // namespace zelto::pack
