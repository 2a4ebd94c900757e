// Clarity's downloaded exports: a JSON export laid out as a plain table,
// and a flat table of one row per page read into metrics records.
#include <algorithm>

#include "clarity.h"
#include "keyed.h"
#include "sources/client/source_store.h"

namespace zelto::clarity {

namespace {

// Each record field with the reduced headings that may carry it, in order.
const std::vector<std::pair<std::string, std::vector<std::string>>> FLAT = {
    {"url", {"url", "visitedurl", "pageurl", "page", "popularpages", "address"}},
    {"sessions",
     {"sessions", "totalsessions", "totalsessioncount", "sessioncount", "sessionscount",
      "traffic"}},
    {"bot_sessions", {"botsessions", "totalbotsessioncount", "totalbotsessions"}},
    {"users", {"users", "distantusercount", "distinctusers", "uniqueusers"}},
    {"dead", {"deadclicks", "totaldeadclicks", "deadclickcount"}},
    {"rage", {"rageclicks", "totalrageclicks", "rageclickcount"}},
    {"quickback", {"quickbacks", "totalquickbacks", "quickbackclick", "quickbackclicks"}},
    {"excessive", {"excessivescroll", "excessivescrolls", "totalexcessivescrolls"}},
    {"script_errors", {"scripterrors", "totalscripterrors", "scripterrorcount"}},
    {"error_clicks", {"errorclicks", "totalerrorclicks", "errorclickcount"}},
    {"scroll", {"scrolldepth", "avgscrolldepth", "avgscrolldepthpercent", "averagescrolldepth"}},
    {"engagement",
     {"engagementtime", "avgengagementtime", "avgengagementtimeinseconds", "totaltime",
      "averageengagementtime"}},
    {"active", {"activetime", "avgactivetime", "avgactivetimeinseconds"}},
};
const std::vector<std::string> AVERAGES = {"scroll", "engagement", "active"};
const char* SHARES[] = {"dead_pct",      "rage_pct",          "quickback_pct",
                        "excessive_pct", "script_errors_pct", "error_clicks_pct"};
// The headings of a table laid out from metric blocks.
const char* HEAD[] = {"URL",           "Sessions",          "Bot sessions",    "Users",
                      "Dead clicks",   "Rage clicks",       "Quick backs",     "Excessive scroll",
                      "Script errors", "Error clicks",      "Scroll depth",    "Engagement time",
                      "Active time",   "dead_pct",          "rage_pct",        "quickback_pct",
                      "excessive_pct", "script_errors_pct", "error_clicks_pct"};
const char* FIELDS[] = {"sessions",
                        "bot_sessions",
                        "users",
                        "dead",
                        "rage",
                        "quickback",
                        "excessive",
                        "script_errors",
                        "error_clicks",
                        "scroll",
                        "engagement",
                        "active",
                        "dead_pct",
                        "rage_pct",
                        "quickback_pct",
                        "excessive_pct",
                        "script_errors_pct",
                        "error_clicks_pct"};

std::string cell_text(const Json& v) {
  if (v.is_null()) return "";
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_number_float()) return float_repr(v.get<double>());
  return dumps(v);
}

}  // namespace

std::optional<std::vector<std::vector<std::string>>> table_of(const Json& value) {
  Json v = value;
  if (v.is_object()) {
    if (sources::is_set(v.value("data", Json(nullptr)))) {
      v = Json(value["data"]);
    } else if (sources::is_set(v.value("value", Json(nullptr)))) {
      v = Json(value["value"]);
    } else {
      Json list = nullptr;
      for (const auto& [k, m] : value.items()) {
        if (m.is_array()) {
          list = m;
          break;
        }
      }
      v = list;
    }
  }
  if (!v.is_array() || v.empty()) return std::nullopt;
  bool blocks = false;
  for (const Json& e : v) {
    if (!e.is_object()) return std::nullopt;
    blocks = blocks || e.contains("metricName");
  }
  std::vector<std::vector<std::string>> out;
  if (blocks) {
    out.emplace_back(std::begin(HEAD), std::end(HEAD));
    Parsed parsed = parse(v);
    for (const auto& [k, rec] : parsed.pages.items()) {
      if (k.find('|') != std::string::npos) continue;
      std::vector<std::string> row = {k};
      for (const char* f : FIELDS) row.push_back(rec.contains(f) ? cell_text(rec[f]) : "");
      out.push_back(std::move(row));
    }
    return out;
  }
  std::vector<std::string> heads;
  Keyed<bool> seen;
  for (const Json& e : v) {
    for (const auto& [k, x] : e.items()) {
      if (!seen.find(k)) {
        seen.at(k) = true;
        heads.push_back(k);
      }
    }
  }
  out.push_back(heads);
  for (const Json& e : v) {
    std::vector<std::string> row;
    for (const auto& h : heads) row.push_back(e.contains(h) ? cell_text(e[h]) : "");
    out.push_back(std::move(row));
  }
  return out;
}

Json parse_flat(const Json& rows) {
  Keyed<Json> records;
  for (const Json& row : rows) {
    if (!row.is_object()) throw Error("A row of a Clarity export is not a map of column to cell.");
    Json view = Json::object();
    for (const auto& [h, v] : row.items()) view[low(Json(h))] = v;
    std::string address;
    for (const auto& name : FLAT[0].second) {
      if (view.contains(name) && sources::is_set(view[name])) {
        address = cell_text(view[name]);
        break;
      }
    }
    std::string key = page_key(address);
    if (key.empty()) continue;
    Json& rec = records.at(key);
    if (rec.is_null()) rec = Json::object();
    for (std::size_t i = 1; i < FLAT.size(); ++i) {
      const auto& [field, names] = FLAT[i];
      std::optional<double> n;
      for (const auto& name : names) {
        if (view.contains(name) && (n = num(view[name]))) break;
      }
      if (!n) continue;
      bool average = std::find(AVERAGES.begin(), AVERAGES.end(), field) != AVERAGES.end();
      rec[field] = average || !rec.contains(field) ? *n : rec[field].get<double>() + *n;
    }
    for (const char* share : SHARES) {
      std::string heading = share;
      std::erase(heading, '_');
      if (view.contains(heading)) {
        if (auto n = num(view[heading])) rec[share] = *n;
      }
    }
  }
  Json out = Json::object();
  for (auto& [k, v] : records.items()) append_new(out, k, std::move(v));
  return out;
}

}  // namespace zelto::clarity
