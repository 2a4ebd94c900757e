// Visitors of a ticket's pages: Clarity's sessions, friction and citations
// by page key, and organic search visits from the run's Google Analytics 4
// landing rows.
#include <set>

#include "core/errors.h"
#include "sources/clarity/clarity.h"
#include "tickets.h"

namespace zelto::tickets {

namespace {

constexpr std::string_view CLARITY_SQL =
    "SELECT key, kind, data FROM source_rows WHERE source='clarity' AND kind IN ('page', 'cited')";
constexpr double HIGH_FRICTION = 10;

constexpr std::string_view GA4_SQL =
    "SELECT key, data FROM source_rows WHERE source='ga4' AND kind='landing_organic'";

// A stored figure as a number: missing, null, zero or empty count as 0, a
// number written as text is read from its text; anything else throws.
double figure(const Json& data, const char* key) {
  auto it = data.find(key);
  if (it == data.end() || it->is_null()) return 0;
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    if (s.empty()) return 0;
    std::size_t used = 0;
    double v = std::stod(s, &used);
    while (used < s.size() && std::isspace(static_cast<unsigned char>(s[used]))) ++used;
    if (used != s.size()) throw Error("not a number");
    return v;
  }
  if (it->empty()) return 0;
  throw Error("not a number");
}

// A stored count added to a plain sum: whole numbers stay whole.
void add(Json& sum, const Json& record, const char* member) {
  auto it = record.find(member);
  if (it == record.end() || !it->is_number()) return;
  if (sum.is_number_integer() && it->is_number_integer()) {
    sum = sum.get<std::int64_t>() + it->get<std::int64_t>();
  } else {
    sum = sum.get<double>() + it->get<double>();
  }
}

double member(const Json& record, const char* name) {
  auto it = record.find(name);
  return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

void Visitors::load_clarity(sql::Db& db) {
  visits_.clear();
  cited_.clear();
  try {
    db.each(CLARITY_SQL, {}, [&](const sql::Row& row) {
      Json data = loads(row[2].as_text());
      (row[1].as_text() == "page" ? visits_ : cited_)[clarity::page_key(row[0].as_text())] = data;
      return true;
    });
  } catch (const std::exception&) {
    // No table, a damaged row: the tickets are built without this evidence.
    visits_.clear();
    cited_.clear();
  }
}

std::string Visitors::ga4_key(const std::string& url) {
  std::string k = url.substr(0, url.find('?'));
  k = k.substr(0, k.find('#'));
  while (!k.empty() && k.back() == '/') k.pop_back();
  return k;
}

void Visitors::load(sql::Db& db) {
  load_clarity(db);
  ga4_.clear();
  try {
    db.each(GA4_SQL, {}, [&](const sql::Row& row) {
      Json data = loads(row[1].as_text());
      if (!data.is_object()) throw Error("not an object");
      auto& totals = ga4_[ga4_key(row[0].as_text())];
      totals.first += figure(data, "sessions");
      totals.second += figure(data, "keyEvents");
      return true;
    });
  } catch (const std::exception&) {
    // No table, a damaged row: the tickets are built without this evidence.
    ga4_.clear();
  }
}

Evidence Visitors::of(const std::vector<Pair>& sorted_urls) const {
  return of(PairFinds(sorted_urls));
}

Evidence Visitors::of(const Finds& sorted) const {
  Evidence e;
  if (!visits_.empty() || !cited_.empty()) {
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      std::string k = clarity::page_key(sorted.url(i));
      if (auto v = visits_.find(k); v != visits_.end() && v->second.is_object()) {
        add(e.seen_s, v->second, "sessions");
        if (member(v->second, "sessions") >= clarity::MIN_SESSIONS &&
            member(v->second, "friction") >= HIGH_FRICTION) {
          ++e.seen_f;
        }
      }
      if (auto c = cited_.find(k); c != cited_.end() && c->second.is_object()) {
        add(e.seen_c, c->second, "citations");
      }
    }
    e.by_clarity = e.seen_c != 0 || e.seen_s.get<double>() >= clarity::MIN_SESSIONS;
  }
  if (ga4_.empty()) return e;
  std::set<std::string> keys;
  for (std::size_t i = 0; i < sorted.size(); ++i) keys.insert(ga4_key(sorted.url(i)));
  for (const auto& k : keys) {
    auto it = ga4_.find(k);
    if (it == ga4_.end()) continue;
    e.org_s += it->second.first;
    e.org_k += it->second.second;
  }
  e.by_ga4 = e.org_s >= GA4_MIN_SESSIONS || e.org_k >= 1;
  return e;
}

}  // namespace zelto::tickets
