// The period report of the window's Search Console and Analytics views:
// the kept months of the period added up (totals, days, one row per key of
// each list) beside the period of the same length just before.
#include <algorithm>
#include <map>
#include <set>

#include "archive.h"
#include "core/errors.h"
#include "core/regex.h"
#include "sources/analytics/analytics.h"

namespace zelto::archive {

namespace {

// A list of month rows: how many leading members are the key, which
// following members are summed, and which one (if any) is a position
// weighted by the member at `weight`.
struct Shape {
  const char* name;
  std::size_t keys;
  std::size_t values;
  // Left at -1, the list has no position and add_up sums its values as they stand. rows_of reads a
  // position for gsc, so a gsc shape needs both indices set.
  int position = -1;  // index among the values
  int weight = -1;    // index among the values
};

// A Search Console row is key, clicks, impressions, position, so the position is value 2 and its
// weight, the impressions, value 1. rows_of depends on this order.
const Shape GSC_SHAPES[] = {
    {"queries", 1, 3, 2, 1}, {"pages", 1, 3, 2, 1},      {"countries", 1, 3, 2, 1},
    {"devices", 1, 3, 2, 1}, {"appearance", 1, 3, 2, 1},
};
// No positions here: the values are plain sums. The sources are keyed by two members, so one
// source can fill several rows.
const Shape GA4_SHAPES[] = {
    {"channels", 1, 3}, {"sources", 2, 2},  {"landing", 1, 4},
    {"organic", 1, 4},  {"views", 1, 1},    {"countries", 1, 2},
    {"devices", 1, 3},  {"browsers", 1, 3}, {"languages", 1, 3},
};

double num(const Json& v) {
  return v.is_number() ? v.get<double>() : 0;
}

// `order` holds the keys as first met, since the map itself sorts by key; each key in it is in
// `rows` exactly once.
struct Sums {
  std::vector<std::string> order;
  std::map<std::string, std::pair<Json, std::vector<double>>> rows;  // key members, sums
};

// Writes each key member as JSON and ends it with a tab. JSON escapes a tab inside a text, so two
// different keys cannot run together. rows_of builds the same text to find a row in the period
// before.
std::string key_text(const Json& row, std::size_t keys) {
  std::string k;
  for (std::size_t i = 0; i < keys && i < row.size(); ++i) k += dumps(row[i]) + "\t";
  return k;
}

// Merges rows with the same key across the months. 100 impressions at position 4 and 300 at 8 are
// kept as 400 + 2400 = 2800 beside 400 impressions, which position_of turns into 7, where a plain
// mean would give 6.
Sums add_up(const std::vector<const Json*>& months, const Shape& s) {
  Sums out;
  for (const Json* m : months) {
    const Json& list = m->value(s.name, Json::array());
    if (!list.is_array()) continue;
    for (const Json& row : list) {
      if (!row.is_array() || row.size() < s.keys) continue;
      std::string k = key_text(row, s.keys);
      auto [at, fresh] = out.rows.try_emplace(k);
      if (fresh) {
        out.order.push_back(k);
        at->second.first = Json::array();
        for (std::size_t i = 0; i < s.keys; ++i) at->second.first.push_back(row[i]);
        at->second.second.assign(s.values, 0);
      }
      auto& sums = at->second.second;
      for (std::size_t i = 0; i < s.values; ++i) {
        double v = s.keys + i < row.size() ? num(row[s.keys + i]) : 0;
        // A position is kept as position × weight until the end.
        if (static_cast<int>(i) == s.position && s.weight >= 0)
          v *= s.keys + s.weight < row.size() ? num(row[s.keys + s.weight]) : 0;
        sums[i] += v;
      }
    }
  }
  return out;
}

// Undoes the weighting of add_up; without impressions there is no position and 0 stands for it.
double position_of(const std::vector<double>& sums, const Shape& s) {
  double w = sums[s.weight];
  return w > 0 ? sums[s.position] / w : 0;
}

// One answer list: rows in the order of their first sum, largest first,
// at most REPORT_ROWS; with a period before, its first sum appended.
Json rows_of(Kind kind, const Sums& now, const Sums* before, const Shape& s) {
  std::vector<const std::pair<Json, std::vector<double>>*> rows;
  for (const auto& k : now.order) rows.push_back(&now.rows.at(k));
  // Stable, so rows with equal first sums keep the order in which the months brought them.
  std::stable_sort(rows.begin(), rows.end(),
                   [](auto* a, auto* b) { return a->second[0] > b->second[0]; });
  if (rows.size() > REPORT_ROWS) rows.resize(REPORT_ROWS);
  Json out = Json::array();
  for (const auto* r : rows) {
    Json row = r->first;
    const auto& v = r->second;
    if (kind == Kind::gsc) {
      row.push_back(v[0]);
      row.push_back(v[1]);
      // The rate comes from the summed clicks and impressions, as the months' own rates cannot be
      // added: 6 clicks on 400 impressions give 0.015.
      row.push_back(v[1] > 0 ? v[0] / v[1] : 0);
      row.push_back(position_of(v, s));
    } else {
      for (double x : v) row.push_back(x);
    }
    if (before) {
      auto at = before->rows.find(key_text(r->first, s.keys));
      // A key the period before lacked gets 0, so the column is in each row or, without such a
      // period, in none.
      row.push_back(at == before->rows.end() ? 0 : at->second.second[0]);
    }
    out.push_back(std::move(row));
  }
  return out;
}

Json totals_of(Kind kind, const std::vector<const Json*>& months) {
  std::map<std::string, double> t;
  double weighted = 0;
  for (const Json* m : months) {
    const Json totals = m->value("totals", Json::object());
    for (const auto& [k, v] : totals.items()) {
      if (k != "position") t[k] += num(v);
    }
    // Positions are weighted by the month's impressions, as in add_up, and so are kept out of the
    // plain sums.
    if (kind == Kind::gsc && totals.contains("position"))
      weighted += num(totals["position"]) * num(totals.value("impressions", Json(0)));
  }
  if (kind == Kind::gsc) {
    double clicks = t["clicks"], impressions = t["impressions"];
    Json out{{"clicks", clicks},
             {"impressions", impressions},
             {"ctr", impressions > 0 ? clicks / impressions : 0}};
    if (impressions > 0 && weighted > 0) out["position"] = weighted / impressions;
    return out;
  }
  double sessions = t["sessions"];
  return Json{{"sessions", sessions},
              {"organic", t["organic"]},
              {"engagement_rate", sessions > 0 ? t["engaged"] / sessions : 0},
              {"key_events", t["key_events"]}};
}

Json days_of(const std::vector<const Json*>& months) {
  Json out = Json::array();
  for (const Json* m : months) {
    for (const Json& d : m->value("days", Json::array())) {
      if (d.is_array() && d.size() >= 3) out.push_back(Json::array({d[0], d[1], d[2]}));
    }
  }
  // The dates are compared as JSON text, which puts ISO dates in calendar order.
  std::sort(out.begin(), out.end(),
            [](const Json& a, const Json& b) { return dumps(a[0]) < dumps(b[0]); });
  return out;
}

// A month record's first or last day: as it was read, else its calendar's.
std::string day_of(const Json& m, const char* k) {
  auto v = m.find(k);
  if (v != m.end() && v->is_string()) return v->get<std::string>();
  Month month = *month_of(m["month"].get<std::string>());
  return std::string(k) == "from" ? month.first_day() : month.last_day();
}

// The months of one search type: the web months themselves, or the type's
// part of each month that holds it.
std::vector<const Json*> of_type(const std::vector<const Json*>& months, const std::string& type) {
  if (type == "web") return months;
  std::vector<const Json*> out;
  for (const Json* m : months) {
    auto types = m->find("types");
    if (types != m->end() && types->is_object() && types->contains(type))
      out.push_back(&(*types)[type]);
  }
  return out;
}

Json ask_member(const Json& ask, const char* k) {
  if (!ask.is_object()) {
    throw Error(
        "The archive report needs a map such as {\"host\": \"example.com\", \"months\": 3}.");
  }
  return ask.value(k, Json());
}

}  // namespace

Json report(Kind kind, const Json& ask) {
  Json host_v = ask_member(ask, "host");
  if (!host_v.is_string())
    throw Error("The archive report names no host; open a crawl of the site.");
  std::string host = host_v.get<std::string>();
  Json months_v = ask_member(ask, "months");
  // A missing or non-integer number of months means 3.
  long long n = months_v.is_number_integer() ? months_v.get<long long>() : 3;
  if (n < 0) throw Error("The archive report's period must be 0 (all kept) or a number of months.");
  std::string type = ask_member(ask, "type").is_string() ? ask["type"].get<std::string>() : "web";
  if (kind == Kind::ga4 || type.empty()) type = "web";

  std::vector<Json> all = kept(kind, host);
  Json out{{"host", site_name(host)}, {"months", Json::array()}};
  for (const Json& m : all) out["months"].push_back(m["month"]);
  // Without kept months the answer ends here with just host and months; everything below relies on
  // `all` having a first and a last.
  if (all.empty()) return out;

  std::set<std::string> types{"web"};
  for (const Json& m : all) {
    const Json kept_types = m.value("types", Json::object());
    for (const auto& [t, v] : kept_types.items()) types.insert(t);
  }
  Month last = *month_of(all.back()["month"].get<std::string>());
  // Counts back from the newest kept month, not from today. With n = 3 and May as the newest, the
  // period starts in March and the one before covers December to February. Months missing in
  // between are not made up for by older ones.
  Month first = n == 0 ? *month_of(all.front()["month"].get<std::string>()) : last.plus(-(n - 1));
  std::vector<const Json*> period, before;
  Month prev_first = n == 0 ? first : first.plus(-n);
  for (const Json& m : all) {
    auto at = month_of(m["month"].get<std::string>());
    if (!at) continue;
    if (!(*at < first)) {
      period.push_back(&m);
    } else if (n > 0 && !(*at < prev_first)) {
      before.push_back(&m);
    }
  }
  // Whether there is a period before depends on the months kept, not on the type: a type absent
  // from those months compares against zeros.
  std::vector<const Json*> now = of_type(period, type), then = of_type(before, type);

  // The period holds at least the newest month, as `first` is not after it, so back() and front()
  // are valid.
  const Json& tail = *period.back();
  out["from"] = day_of(*period.front(), "from");
  out["to"] = day_of(tail, "to");
  out["complete"] = tail.value("complete", false);
  // Counted over every kept month, as "months" lists them all.
  out["extras"] =
      std::count_if(all.begin(), all.end(), [](const Json& m) { return m.value("extras", false); });
  out["totals"] = totals_of(kind, now);
  out["days"] = days_of(now);
  if (!before.empty()) {
    out["prev"] = totals_of(kind, then);
    out["prev"]["from"] = day_of(*before.front(), "from");
    out["prev"]["to"] = day_of(*before.back(), "to");
    out["prev_days"] = days_of(then);
  }
  if (kind == Kind::gsc) {
    out["types"] = Json(std::vector<std::string>(types.begin(), types.end()));
    for (const Shape& s : GSC_SHAPES) {
      Sums b = add_up(then, s);
      out[s.name] = rows_of(kind, add_up(now, s), before.empty() ? nullptr : &b, s);
    }
    return out;
  }
  for (const Shape& s : GA4_SHAPES) {
    Sums b = add_up(then, s);
    out[s.name] = rows_of(kind, add_up(now, s), before.empty() ? nullptr : &b, s);
  }
  // Matches a listed source itself or a subdomain of it: with example.com in the list,
  // chat.example.com matches and myexample.com does not. Compiled on the first GA4 report and
  // reused.
  static const Regex ai(std::string(R"((^|\.))") + "(" + std::string(ga4::AI_SOURCES) + ")$");
  Json ai_sources = Json::array();
  std::set<std::string> seen;
  // Reads the finished list, so only sources among the shown rows count; `seen` keeps one that
  // occurs under several second keys from being listed twice.
  for (const Json& row : out["sources"]) {
    std::string source = row[0].is_string() ? row[0].get<std::string>() : "";
    if (ai.search(source) && seen.insert(source).second) ai_sources.push_back(source);
  }
  out["ai_sources"] = ai_sources;
  out["landing_all"] = std::all_of(period.begin(), period.end(), [](const Json* m) {
    return m->contains("landing") && m->value("extras", false);
  });
  return out;
}

}  // namespace zelto::archive
