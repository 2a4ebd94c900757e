// The connected sources' rows joined onto a crawl's pages: each source's
// rows read once into maps by address, looked up for each page asked, with
// counts of what was handed out for the summaries.
#include "connected.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/errors.h"
#include "core/numbers.h"
#include "core/regex.h"
#include "core/text.h"

namespace zelto::runs {

namespace {

// The words a source's line begins with when it is not connected or its
// read failed with nothing kept.
constexpr std::string_view NOT_CONNECTED = "not connected";
constexpr std::string_view FAILED = "the read failed";

const Json* field(const Json& m, std::string_view k) {
  if (!m.is_object()) return nullptr;
  auto it = m.find(k);
  return it == m.end() ? nullptr : &*it;
}

std::string without_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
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

}  // namespace

std::int64_t whole_figure(const Json* v) {
  if (!truthy(v)) return 0;
  if (v->is_number()) return static_cast<std::int64_t>(std::trunc(v->get<double>()));
  if (v->is_boolean()) return 1;
  if (v->is_string()) {
    const std::string& t = v->get_ref<const std::string&>();
    try {
      std::size_t used = 0;
      long long n = std::stoll(t, &used);
      if (used == t.size()) return n;
    } catch (const std::exception&) {
    }
  }
  throw Error("A stored Search Console figure, " + dumps(*v) +
              ", is not a whole number; the crawl database is damaged. Import it again.");
}

namespace {

// The query order: most clicks, then most impressions, then query text.
bool query_before(const Json& a, const Json& b) {
  auto ka = std::make_tuple(-a[1].get<std::int64_t>(), -a[2].get<std::int64_t>(),
                            std::cref(a[0].get_ref<const std::string&>()));
  auto kb = std::make_tuple(-b[1].get<std::int64_t>(), -b[2].get<std::int64_t>(),
                            std::cref(b[0].get_ref<const std::string&>()));
  return ka < kb;
}

// The rows of one source and kind as key -> parsed data (a later row of a
// key replaces the earlier, keeping the key's first place).
Json rows_of(sql::Db& db, std::string_view source, std::string_view kind) {
  Json m = Json::object();
  const std::string what = std::string(source) + " " + std::string(kind);
  db.each("SELECT key, data FROM source_rows WHERE source=? AND kind=?", {source, kind},
          [&](const sql::Row& r) {
            if (r[1].is_null()) {
              throw Error("A stored " + what +
                          " row has no data; the crawl database is damaged. Run the data "
                          "source again.");
            }
            m[r[0].as_text()] = loads(r[1].as_text());
            return true;
          });
  return m;
}

// The address lookup over a map of address -> record: the exact key, then
// the key without trailing "/", then (when `cut`) the address cut at "?" and
// "#" without trailing "/". Finds nothing that is not truthy.
class Lookup {
 public:
  Lookup() = default;
  explicit Lookup(Json rows) : rows_(std::move(rows)) {
    for (const auto& [k, v] : rows_.items()) loose_[without_trailing_slashes(k)] = &v;
  }
  bool empty() const { return rows_.empty(); }
  std::size_t size() const { return rows_.size(); }
  const Json& rows() const { return rows_; }

  const Json* find(const std::string& url, bool cut = true) const {
    auto exact = rows_.find(url);
    if (exact != rows_.end() && truthy(*exact)) return &*exact;
    auto a = loose_.find(without_trailing_slashes(url));
    if (a != loose_.end() && truthy(a->second)) return a->second;
    if (!cut) return nullptr;
    std::string_view bare = url;
    bare = bare.substr(0, bare.find('?'));
    bare = bare.substr(0, bare.find('#'));
    auto b = loose_.find(without_trailing_slashes(bare));
    if (b != loose_.end() && truthy(b->second)) return b->second;
    return nullptr;
  }

 private:
  Json rows_ = Json::object();
  std::unordered_map<std::string, const Json*> loose_;
};

// The searches stored as "query|address", grouped by address.
Json searches_by_page(const Json& rows) {
  Json groups = Json::object();
  for (const auto& [key, data] : rows.items()) {
    auto bar = key.find('|');
    if (bar == std::string::npos || bar + 1 == key.size()) continue;
    Json entry = Json::array({key.substr(0, bar), whole(field(data, "clicks")),
                              whole(field(data, "impressions")),
                              round_half_even(number_of(field(data, "position")), 1)});
    groups[key.substr(bar + 1)].push_back(std::move(entry));
  }
  return groups;
}

}  // namespace

struct Connected::Rows {
  std::unordered_map<std::string, Json> said;  // source -> its line (null for a NULL value)
  std::unordered_map<std::string, bool> held;  // source -> holds rows
  std::string gsc_days;
  Lookup gsc_pages, gsc_searches, gsc_inspections;
  Lookup ga_organic, ga_ai, ga_views;
  Lookup cl_pages, cl_cited, cl_bots;
  // What was handed out.
  std::int64_t clicks = 0, searched = 0, inspected = 0, sessions = 0;
  std::int64_t visited = 0, cited = 0, requested = 0;
};

Connected::Connected(sql::Db& db) : rows_(std::make_unique<Rows>()) {
  Rows& r = *rows_;
  if (db.has_table("settings")) {
    db.each(
        "SELECT key, value FROM settings WHERE key IN ('source_gsc', 'source_ga4', "
        "'source_clarity', 'gsc_days')",
        {}, [&](const sql::Row& row) {
          const std::string key = row[0].as_text();
          if (key == "gsc_days") {
            r.gsc_days = row[1].is_null() ? "" : row[1].as_text();
          } else {
            r.said[key.substr(7)] = row[1].is_null() ? Json(nullptr) : Json(row[1].as_text());
          }
          return true;
        });
  }
  if (!db.has_table("source_rows")) return;
  for (std::string_view source : CONNECTED_SOURCES) {
    r.held[std::string(source)] =
        db.query_one("SELECT 1 FROM source_rows WHERE source=? LIMIT 1", {source}).has_value();
  }
  r.gsc_pages = Lookup(rows_of(db, "gsc", "page"));
  r.gsc_searches = Lookup(searches_by_page(rows_of(db, "gsc", "query_page")));
  r.gsc_inspections = Lookup(rows_of(db, "gsc", "inspection"));
  r.ga_organic = Lookup(rows_of(db, "ga4", "landing_organic"));
  r.ga_ai = Lookup(rows_of(db, "ga4", "landing_ai"));
  r.ga_views = Lookup(rows_of(db, "ga4", "views"));
  r.cl_pages = Lookup(rows_of(db, "clarity", "page"));
  r.cl_cited = Lookup(rows_of(db, "clarity", "cited"));
  r.cl_bots = Lookup(rows_of(db, "clarity", "ai_bot"));
}

Connected::~Connected() = default;

bool Connected::holds_rows() const {
  return std::any_of(rows_->held.begin(), rows_->held.end(),
                     [](const auto& h) { return h.second; });
}

namespace {

void search_console(const Lookup& pages, const std::string& url, Json& p, std::int64_t& clicks) {
  const Json* r = pages.find(url, false);
  if (r && r->is_object()) {
    p["clicks"] = whole_figure(field(*r, "clicks"));
    p["impressions"] = whole_figure(field(*r, "impressions"));
    ++clicks;
  }
  r = pages.find(url);
  const Json* pos = r ? field(*r, "position") : nullptr;
  if (pos && !pos->is_null()) p["g_pos"] = round_half_even(number_of(pos), 1);
}

void top_searches(const Lookup& searches, const std::string& url, Json& p, std::int64_t& n) {
  const Json* g = searches.find(url);
  if (!g || !g->is_array() || g->empty()) return;
  std::vector<Json> rows(g->begin(), g->end());
  std::stable_sort(rows.begin(), rows.end(), query_before);
  p["g_queries"] = rows.size();
  p["g_query"] = rows[0][0];
  Json top = Json::array();
  for (std::size_t i = 0; i < rows.size() && i < static_cast<std::size_t>(TOP_QUERIES); ++i) {
    top.push_back(rows[i]);
  }
  p["g_q"] = std::move(top);
  ++n;
}

void inspection(const Lookup& inspections, const std::string& url, Json& p, std::int64_t& n) {
  const Json* r = inspections.find(url);
  if (!r) return;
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
  ++n;
}

void analytics(const Lookup& organic, const Lookup& ai, const Lookup& views, const std::string& url,
               Json& p, std::int64_t& n) {
  if (const Json* r = organic.find(url)) {
    double sessions = number_of(field(*r, "sessions"));
    p["ga_sessions"] = static_cast<std::int64_t>(std::trunc(sessions));
    p["ga_keyev"] = whole(field(*r, "keyEvents"));
    if (sessions != 0) {
      p["ga_engrate"] = round_half_even(number_of(field(*r, "engagedSessions")) / sessions, 4);
    }
    ++n;
  }
  if (const Json* r = ai.find(url)) p["ga_ai"] = whole(field(*r, "sessions"));
  if (const Json* r = views.find(url)) {
    const Json* spv = field(*r, "screenPageViews");
    const Json* v = field(*r, "views");
    p["ga_views"] = whole(truthy(spv) ? spv : truthy(v) ? v : nullptr);
  }
}

// A Clarity figure copied as it is stored, when it is a number.
void copy_figure(const Json& record, std::string_view from, Json& p, const char* to) {
  const Json* v = field(record, from);
  if (v && v->is_number()) p[to] = *v;
}

struct Behaviour {
  const Lookup &pages, &cited, &bots;
};

void behaviour(const Behaviour& r, const std::string& url, Json& p, std::int64_t& visited,
               std::int64_t& cited, std::int64_t& requested) {
  if (const Json* v = r.pages.find(url)) {
    copy_figure(*v, "sessions", p, "cl_sessions");
    copy_figure(*v, "friction", p, "cl_friction");
    copy_figure(*v, "scroll", p, "cl_scroll");
    copy_figure(*v, "engagement", p, "cl_engage");
    visited += p.contains("cl_sessions") ? 1 : 0;
  }
  if (const Json* c = r.cited.find(url)) {
    copy_figure(*c, "citations", p, "cl_cited");
    cited += p.contains("cl_cited") ? 1 : 0;
  }
  if (const Json* b = r.bots.find(url)) {
    copy_figure(*b, "requests", p, "cl_aibot");
    requested += p.contains("cl_aibot") ? 1 : 0;
  }
}

}  // namespace

void Connected::add_to(Json& page) {
  Rows& r = *rows_;
  const Json* url_json = field(page, "url");
  if (!url_json || !url_json->is_string()) return;
  const std::string url = url_json->get<std::string>();
  if (!r.gsc_pages.empty()) search_console(r.gsc_pages, url, page, r.clicks);
  if (!r.gsc_searches.empty()) top_searches(r.gsc_searches, url, page, r.searched);
  if (!r.gsc_inspections.empty()) inspection(r.gsc_inspections, url, page, r.inspected);
  analytics(r.ga_organic, r.ga_ai, r.ga_views, url, page, r.sessions);
  behaviour({r.cl_pages, r.cl_cited, r.cl_bots}, url, page, r.visited, r.cited, r.requested);
}

namespace {

Json said_or_null(const std::unordered_map<std::string, Json>& said, const std::string& source) {
  auto it = said.find(source);
  return it == said.end() ? Json(nullptr) : it->second;
}

}  // namespace

Json Connected::gsc() const {
  const Rows& r = *rows_;
  if (r.gsc_pages.empty()) return nullptr;
  Json out = Json::object();
  out["pages"] = r.gsc_pages.size();
  out["matched"] = r.clicks;
  std::int64_t days = 0;
  if (!r.gsc_days.empty()) {
    try {
      std::size_t used = 0;
      double v = std::stod(r.gsc_days, &used);
      if (used != r.gsc_days.size()) throw std::invalid_argument("gsc_days");
      days = static_cast<std::int64_t>(v);
    } catch (const std::exception&) {
      throw Error("The crawl's stored gsc_days, \"" + r.gsc_days +
                  "\", is not a number; the crawl database is damaged.");
    }
  }
  out["days"] = days == 0 ? Json(nullptr) : Json(days);
  static const Regex PERIOD(R"((\d{4}-\d{2}-\d{2}) to (\d{4}-\d{2}-\d{2}))");
  const Json line = said_or_null(r.said, "gsc");
  if (line.is_string()) {
    if (auto m = PERIOD.search(line.get<std::string>())) {
      out["period"] = Json::array({m->group(1), m->group(2)});
    }
  }
  return out;
}

Json Connected::gsc_queries() const {
  if (rows_->gsc_searches.empty()) return nullptr;
  return Json{{"pages", rows_->searched}, {"kept", TOP_QUERIES}};
}

Json Connected::gsc_inspected() const {
  if (rows_->gsc_inspections.empty()) return nullptr;
  return rows_->inspected;
}

Json Connected::ga4() const {
  const Rows& r = *rows_;
  if (r.ga_organic.empty() && r.ga_ai.empty() && r.ga_views.empty()) return nullptr;
  auto line = r.said.find("ga4");
  return Json{{"pages", r.sessions}, {"said", line == r.said.end() ? Json("") : line->second}};
}

Json Connected::clarity() const {
  const Rows& r = *rows_;
  if (r.cl_pages.empty() && r.cl_cited.empty() && r.cl_bots.empty()) return nullptr;
  return Json{{"pages", r.visited},
              {"cited", r.cited},
              {"bots", r.requested},
              {"said", said_or_null(r.said, "clarity")}};
}

Json Connected::word(std::string_view source) const {
  const Rows& r = *rows_;
  const std::string name(source);
  Json said = said_or_null(r.said, name);
  auto held = r.held.find(name);
  const bool rows = held != r.held.end() && held->second;
  if (said.is_null() && !rows) return nullptr;
  const std::string line = said.is_string() ? said.get<std::string>() : "";
  std::string state = rows                              ? "read"
                      : line.starts_with(NOT_CONNECTED) ? "not connected"
                      : line.starts_with(FAILED)        ? "failed"
                                                        : "empty";
  return Json{{"state", state}, {"said", said}};
}

}  // namespace zelto::runs
