// The connected sources' rows joined onto a crawl's pages: each source's
// rows read once into maps by address, looked up for each page asked, with
// counts of what was handed out for the summaries.
#include "connected.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/errors.h"
#include "core/name_hash.h"
#include "core/numbers.h"
#include "core/regex.h"
#include "core/text.h"
#include "keyed.h"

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

// The rows of one source and kind as key -> parsed data.
Keyed rows_of(sql::Db& db, std::string_view source, std::string_view kind) {
  Keyed m;
  const std::string what = std::string(source) + " " + std::string(kind);
  db.each("SELECT key, data FROM source_rows WHERE source=? AND kind=?", {source, kind},
          [&](const sql::Row& r) {
            if (r[1].is_null()) {
              throw Error("A stored " + what +
                          " row has no data; the crawl database is damaged. Run the data "
                          "source again.");
            }
            m.at(r[0].as_text()) = loads(r[1].as_text());
            return true;
          });
  return m;
}

std::string_view without_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

// The address lookup over rows of address -> record: the exact key, then
// the key without trailing "/", then (when `cut`) the address cut at "?" and
// "#" without trailing "/". Finds nothing that is not truthy.
class Lookup {
 public:
  Lookup() = default;
  explicit Lookup(Keyed rows) : rows_(std::move(rows)) {
    // Of two keys of one loose form ("/a/" and "/a"), the later wins.
    for (const auto& [k, v] : rows_.rows()) loose_[without_trailing_slashes(k)] = &v;
  }
  bool empty() const { return rows_.empty(); }
  std::size_t size() const { return rows_.size(); }

  const Json* find(const std::string& url, bool cut = true, bool* borrowed = nullptr) const {
    if (borrowed) *borrowed = false;
    const Json* exact = rows_.find(url);
    if (exact && truthy(*exact)) return exact;
    auto a = loose_.find(without_trailing_slashes(url));
    if (a != loose_.end() && truthy(a->second)) return a->second;
    if (!cut) return nullptr;
    std::string_view bare = url;
    bare = bare.substr(0, bare.find('?'));
    bare = bare.substr(0, bare.find('#'));
    auto b = loose_.find(without_trailing_slashes(bare));
    if (b == loose_.end() || !truthy(b->second)) return nullptr;
    if (borrowed) *borrowed = true;
    return b->second;
  }

 private:
  Keyed rows_;
  // Views of the keys in rows_, which stay where they are.
  NameViewMap<const Json*> loose_;
};

// The searches stored as "query|address", grouped by address.
Keyed searches_by_page(const Keyed& rows) {
  Keyed groups;
  for (const auto& [key, data] : rows.rows()) {
    auto bar = key.find('|');
    if (bar == std::string::npos || bar + 1 == key.size()) continue;
    Json entry = Json::array({key.substr(0, bar), whole(field(data, "clicks")),
                              whole(field(data, "impressions")),
                              round_half_even(number_of(field(data, "position")), 1)});
    groups.at(std::string_view(key).substr(bar + 1)).push_back(std::move(entry));
  }
  return groups;
}

// A Bing field read as a number: commas dropped as thousands separators,
// a trailing "%" dropped before trimming; nullopt when it does not read.
std::optional<double> bing_number(const Json* x) {
  std::string text;
  if (x && x->is_number()) {
    text = dumps(*x);
  } else if (x && x->is_string()) {
    text = x->get<std::string>();
  } else if (x && !x->is_null()) {
    return std::nullopt;  // true, false, lists and objects
  }
  std::string t;
  for (char c : text) {
    if (c != ',') t += c;
  }
  while (!t.empty() && t.back() == '%') t.pop_back();
  t = strip(t);
  std::string_view s = t;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Bing AI Performance rows by address: the stored key before "#".
Keyed bing_rows(sql::Db& db) {
  Keyed m;
  Keyed stored = rows_of(db, "bing", "ai_page");
  for (auto& [key, data] : stored.rows()) {
    m.at(std::string_view(key).substr(0, key.find('#'))) = std::move(data);
  }
  return m;
}

}  // namespace

// The stored rows handed out, each counted once however many pages took it:
// the copies of a page that differ by their query take its bare row.
class Handed {
 public:
  bool first(const Json* row) { return seen_.insert(row).second; }

 private:
  std::unordered_set<const Json*> seen_;
};

// What the pages were handed, each stored row counted once.
struct Tally {
  Handed gsc, organic, ai, views, visits, cited, bots, bing;
  std::int64_t matched = 0, gsc_rows = 0, clicks = 0, impressions = 0, searched = 0, inspected = 0;
  std::int64_t landing = 0, sessions = 0, key_events = 0, ai_sessions = 0, page_views = 0;
  std::int64_t visited = 0, visit_count = 0, cited_pages = 0, citations = 0;
  std::int64_t requested = 0, requests = 0;
  std::int64_t bing_pages = 0, bing_citations = 0, bing_impressions = 0;
  bool bing_impressions_seen = false;
};

namespace {

// Analytics' report of AI-referred landing pages, as source_ga4_failed
// names it when it failed or an imported export lacks it.
constexpr std::string_view AI_REPORT = "landing-ai";

// Whether a comma-separated setting lists `item`.
bool listed_in(std::string_view list, std::string_view item) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (list.substr(0, comma) == item) return true;
    list = comma == std::string_view::npos ? "" : list.substr(comma + 1);
  }
  return false;
}

}  // namespace

struct Connected::Rows {
  NameMap<Json> said;  // source -> its line (null for a NULL value)
  NameMap<bool> held;  // source -> holds rows
  std::string gsc_days;
  // Analytics' AI-referred report failed, or the imported export has none.
  bool ga_ai_unread = false;
  Lookup gsc_pages, gsc_searches, gsc_inspections;
  Lookup ga_organic, ga_ai, ga_views;
  Lookup cl_pages, cl_cited, cl_bots;
  Lookup bing_ai;
  Tally tally;
};

Connected::Connected(sql::Db& db) : rows_(std::make_unique<Rows>()) {
  Rows& r = *rows_;
  if (db.has_table("settings")) {
    db.each(
        "SELECT key, value FROM settings WHERE key IN ('source_gsc', 'source_ga4', "
        "'source_bing', 'source_clarity', 'gsc_days', 'source_ga4_failed')",
        {}, [&](const sql::Row& row) {
          const std::string key = row[0].as_text();
          if (key == "gsc_days") {
            r.gsc_days = row[1].is_null() ? "" : row[1].as_text();
          } else if (key == "source_ga4_failed") {
            r.ga_ai_unread = !row[1].is_null() && listed_in(row[1].as_text(), AI_REPORT);
          } else {
            r.said[key.substr(7)] = row[1].is_null() ? Json(nullptr) : Json(row[1].as_text());
          }
          return true;
        });
  }
  if (!db.has_table("source_rows")) return;
  for (std::string_view source : SAID_SOURCES) {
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
  r.bing_ai = Lookup(bing_rows(db));
}

Connected::~Connected() = default;

bool Connected::holds_rows() const {
  return !rows_->bing_ai.empty() ||
         std::any_of(std::begin(CONNECTED_SOURCES), std::end(CONNECTED_SOURCES),
                     [&](std::string_view source) {
                       auto held = rows_->held.find(std::string(source));
                       return held != rows_->held.end() && held->second;
                     });
}

namespace {

// The bare address a page took a source's figures from, when it took them
// by cutting its own address at "?" or "#".
std::string bare_address(const std::string& url) {
  std::string_view bare = url;
  bare = bare.substr(0, bare.find('?'));
  return std::string(bare.substr(0, bare.find('#')));
}

// Search Console's page rows match the address exactly (or without a
// trailing "/"): a page whose address adds a query is another page to
// Google, with clicks, impressions and a position of its own or none.
void search_console(const Lookup& pages, const std::string& url, Json& p, Tally* t) {
  const Json* r = pages.find(url, false);
  if (r && r->is_object()) {
    const std::int64_t clicks = whole_figure(field(*r, "clicks"));
    const std::int64_t impressions = whole_figure(field(*r, "impressions"));
    p["clicks"] = clicks;
    p["impressions"] = impressions;
    if (t) ++t->matched;
    if (t && t->gsc.first(r)) {
      ++t->gsc_rows;
      t->clicks += clicks;
      t->impressions += impressions;
    }
  }
  const Json* pos = r ? field(*r, "position") : nullptr;
  if (pos && !pos->is_null()) p["g_pos"] = round_half_even(number_of(pos), 1);
}

// A copy of a page that adds a query or fragment to its address takes the
// searches of its bare address, and says whose they are in g_q_of.
void top_searches(const Lookup& searches, const std::string& url, Json& p, Tally* t) {
  bool borrowed = false;
  const Json* g = searches.find(url, true, &borrowed);
  if (!g || !g->is_array() || g->empty()) return;
  if (borrowed) p["g_q_of"] = bare_address(url);
  std::vector<Json> rows(g->begin(), g->end());
  std::stable_sort(rows.begin(), rows.end(), query_before);
  p["g_queries"] = rows.size();
  p["g_query"] = rows[0][0];
  Json top = Json::array();
  for (std::size_t i = 0; i < rows.size() && i < static_cast<std::size_t>(TOP_QUERIES); ++i) {
    top.push_back(rows[i]);
  }
  p["g_q"] = std::move(top);
  if (t) ++t->searched;
}

void inspection(const Lookup& inspections, const std::string& url, Json& p, Tally* t) {
  const Json* r = inspections.find(url);
  if (!r) return;
  const Json* st = field(*r, "indexStatusResult");
  Json status = truthy(st) ? *st : Json::object();
  const Json* coverage = field(status, "coverageState");
  const Json* verdict = field(status, "verdict");
  p["g_verdict"] = truthy(coverage) ? *coverage : truthy(verdict) ? *verdict : Json("");
  p["g_pass"] = truthy(verdict) ? *verdict : Json("");
  if (const Json* c = field(status, "googleCanonical"); truthy(c)) p["g_canonical"] = *c;
  if (const Json* when = field(status, "lastCrawlTime"); truthy(when)) {
    std::string s = when->is_string() ? when->get<std::string>() : dumps(*when);
    p["g_lastcrawl"] = s.substr(0, 10);
  }
  if (t) ++t->inspected;
}

struct Analytics {
  const Lookup &organic, &ai, &views;
};

void analytics(const Analytics& a, const std::string& url, Json& p, Tally* t) {
  bool borrowed = false, any = false;
  if (const Json* r = a.organic.find(url, true, &borrowed)) {
    any = any || borrowed;
    double sessions = number_of(field(*r, "sessions"));
    const std::int64_t whole_sessions = static_cast<std::int64_t>(std::trunc(sessions));
    const std::int64_t key_events = whole(field(*r, "keyEvents"));
    p["ga_sessions"] = whole_sessions;
    p["ga_keyev"] = key_events;
    if (sessions != 0) {
      p["ga_engrate"] = round_half_even(number_of(field(*r, "engagedSessions")) / sessions, 4);
    }
    if (t && t->organic.first(r)) {
      ++t->landing;
      t->sessions += whole_sessions;
      t->key_events += key_events;
    }
  }
  if (const Json* r = a.ai.find(url, true, &borrowed)) {
    any = any || borrowed;
    const std::int64_t n = whole(field(*r, "sessions"));
    p["ga_ai"] = n;
    if (t && t->ai.first(r)) t->ai_sessions += n;
  }
  if (const Json* r = a.views.find(url, true, &borrowed)) {
    any = any || borrowed;
    const Json* spv = field(*r, "screenPageViews");
    const Json* v = field(*r, "views");
    const std::int64_t n = whole(truthy(spv) ? spv : truthy(v) ? v : nullptr);
    p["ga_views"] = n;
    if (t && t->views.first(r)) t->page_views += n;
  }
  if (any) p["ga_of"] = bare_address(url);
}

// A Clarity figure copied as it is stored, when it is a number.
const Json* copy_figure(const Json& record, std::string_view from, Json& p, const char* to) {
  const Json* v = field(record, from);
  if (!v || !v->is_number()) return nullptr;
  p[to] = *v;
  return v;
}

std::int64_t whole_number(const Json* v) {
  return v ? static_cast<std::int64_t>(std::trunc(v->get<double>())) : 0;
}

struct Behaviour {
  const Lookup &pages, &cited, &bots;
};

void behaviour(const Behaviour& r, const std::string& url, Json& p, Tally* t) {
  bool borrowed = false, any = false;
  if (const Json* v = r.pages.find(url, true, &borrowed)) {
    any = any || borrowed;
    const Json* sessions = copy_figure(*v, "sessions", p, "cl_sessions");
    copy_figure(*v, "friction", p, "cl_friction");
    copy_figure(*v, "scroll", p, "cl_scroll");
    copy_figure(*v, "engagement", p, "cl_engage");
    if (t && sessions && t->visits.first(v)) {
      ++t->visited;
      t->visit_count += whole_number(sessions);
    }
  }
  if (const Json* c = r.cited.find(url, true, &borrowed)) {
    any = any || borrowed;
    const Json* n = copy_figure(*c, "citations", p, "cl_cited");
    if (t && n && t->cited.first(c)) {
      ++t->cited_pages;
      t->citations += whole_number(n);
    }
  }
  if (const Json* b = r.bots.find(url, true, &borrowed)) {
    any = any || borrowed;
    const Json* n = copy_figure(*b, "requests", p, "cl_aibot");
    if (t && n && t->bots.first(b)) {
      ++t->requested;
      t->requests += whole_number(n);
    }
  }
  if (any) p["cl_of"] = bare_address(url);
}

// Bing AI Performance's row of the address (as stored before "#", or
// without a trailing "/"): its citations and AI impressions.
void bing(const Lookup& rows, const std::string& url, Json& p, Tally* t) {
  const Json* data = rows.find(url, false);
  if (!data) return;
  if (!data->is_object()) {
    throw Error(
        "A stored Bing AI row is not a record of fields; the crawl database is damaged. Import "
        "the Bing data again.");
  }
  const Json* cited = field(*data, "citations");
  if (!truthy(cited)) cited = field(*data, "citation count");
  if (!truthy(cited)) cited = field(*data, "cited");
  std::optional<std::int64_t> citations, impressions;
  if (auto v = bing_number(cited)) citations = static_cast<std::int64_t>(std::trunc(*v));
  for (const auto& [k, v] : data->items()) {
    if (k.find("impression") == std::string::npos) continue;
    if (auto n = bing_number(&v)) impressions = static_cast<std::int64_t>(std::trunc(*n));
    break;
  }
  if (citations) p["bi_cited"] = *citations;
  if (impressions) p["bi_aiimpr"] = *impressions;
  if (!t || !(citations || impressions) || !t->bing.first(data)) return;
  ++t->bing_pages;
  t->bing_citations += citations.value_or(0);
  t->bing_impressions += impressions.value_or(0);
  t->bing_impressions_seen = t->bing_impressions_seen || impressions.has_value();
}

}  // namespace

void Connected::fill(Json& page, Tally* tally) const {
  const Rows& r = *rows_;
  const Json* url_json = field(page, "url");
  if (!url_json || !url_json->is_string()) return;
  const std::string url = url_json->get<std::string>();
  if (!r.gsc_pages.empty()) search_console(r.gsc_pages, url, page, tally);
  if (!r.gsc_searches.empty()) top_searches(r.gsc_searches, url, page, tally);
  if (!r.gsc_inspections.empty()) inspection(r.gsc_inspections, url, page, tally);
  analytics({r.ga_organic, r.ga_ai, r.ga_views}, url, page, tally);
  behaviour({r.cl_pages, r.cl_cited, r.cl_bots}, url, page, tally);
  if (!r.bing_ai.empty()) bing(r.bing_ai, url, page, tally);
}

void Connected::add_to(Json& page) {
  fill(page, &rows_->tally);
}

Json Connected::figures_of(const std::string& url) const {
  Json page = {{"url", url}};
  fill(page, nullptr);
  page.erase("url");
  return page;
}

namespace {

Json said_or_null(const NameMap<Json>& said, const std::string& source) {
  auto it = said.find(source);
  return it == said.end() ? Json(nullptr) : it->second;
}

}  // namespace

Json Connected::gsc() const {
  const Rows& r = *rows_;
  if (r.gsc_pages.empty()) return nullptr;
  Json out = Json::object();
  out["pages"] = r.gsc_pages.size();
  out["matched"] = r.tally.matched;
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
  return Json{{"pages", rows_->tally.searched}, {"kept", TOP_QUERIES}};
}

Json Connected::gsc_inspected() const {
  if (rows_->gsc_inspections.empty()) return nullptr;
  return rows_->tally.inspected;
}

Json Connected::ga4() const {
  const Rows& r = *rows_;
  if (r.ga_organic.empty() && r.ga_ai.empty() && r.ga_views.empty()) return nullptr;
  auto line = r.said.find("ga4");
  return Json{{"pages", r.tally.landing}, {"said", line == r.said.end() ? Json("") : line->second}};
}

// The days of visits a Clarity line says the crawl holds ("…, 4 days (2027-01-01
// to 2027-01-04)"), from the read or the import; null when it names none.
namespace {
Json clarity_days(const Json& said) {
  static const Regex DAYS(R"((\d[\d,]*) days?\b)");
  if (!said.is_string()) return nullptr;
  auto m = DAYS.search(said.get<std::string>());
  if (!m) return nullptr;
  std::string digits;
  for (char c : m->group(1)) {
    if (c != ',') digits += c;
  }
  return std::stoll(digits);
}
}  // namespace

Json Connected::clarity() const {
  const Rows& r = *rows_;
  if (r.cl_pages.empty() && r.cl_cited.empty() && r.cl_bots.empty()) return nullptr;
  const Json said = said_or_null(r.said, "clarity");
  return Json{{"pages", r.tally.visited},
              {"cited", r.tally.cited_pages},
              {"bots", r.tally.requested},
              {"days", clarity_days(said)},
              {"said", said}};
}

Json Connected::bing_ai() const {
  const Rows& r = *rows_;
  if (r.bing_ai.empty()) return nullptr;
  return Json{{"pages", r.tally.bing_pages}, {"impressions", r.tally.bing_impressions_seen}};
}

Json Connected::sums() const {
  const Rows& r = *rows_;
  const Tally& t = r.tally;
  Json out = Json::object();
  if (!r.gsc_pages.empty()) {
    out["gsc"] = {{"pages", t.gsc_rows}, {"clicks", t.clicks}, {"impressions", t.impressions}};
  }
  if (!r.ga_organic.empty() || !r.ga_ai.empty() || !r.ga_views.empty()) {
    out["ga4"] = {
        {"pages", t.landing},
        {"sessions", t.sessions},
        {"key_events", t.key_events},
        {"ai_sessions", r.ga_ai.empty() && r.ga_ai_unread ? Json(nullptr) : Json(t.ai_sessions)},
        {"views", t.page_views}};
  }
  if (!r.cl_pages.empty() || !r.cl_cited.empty() || !r.cl_bots.empty()) {
    out["clarity"] = {{"pages", t.visited},     {"visits", t.visit_count},
                      {"cited", t.cited_pages}, {"citations", t.citations},
                      {"bots", t.requested},    {"requests", t.requests}};
  }
  if (!r.bing_ai.empty()) {
    out["bing_ai"] = {{"pages", t.bing_pages},
                      {"citations", t.bing_citations},
                      {"impressions", t.bing_impressions}};
  }
  return out;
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

// What the connected sources hold for the flagged addresses that are no
// pages of the crawl (an orphan Search Console knows, a URL robots.txt
// keeps the crawler from): {url: figures}, the addresses with any.
Json outside_figures(sql::Db& db, const Connected& connected) {
  Json out = Json::object();
  if (!connected.holds_rows() || !db.has_table("findings") || !db.has_table("responses")) {
    return out;
  }
  // The addresses are distinct: appended, never looked for (an ordered
  // object looks a key up from its first member; a site with 100,000 orphans
  // would cost seconds).
  auto& members = out.get_ref<Json::object_t&>();
  db.each(
      "SELECT DISTINCT url FROM findings WHERE url NOT IN (SELECT url FROM responses) ORDER BY "
      "url",
      {}, [&](const sql::Row& row) {
        std::string url = row[0].as_text();
        Json figures = connected.figures_of(url);
        if (!figures.empty()) members.emplace_back(std::move(url), std::move(figures));
        return true;
      });
  return out;
}

}  // namespace zelto::runs
