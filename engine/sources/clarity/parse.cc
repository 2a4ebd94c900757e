// A live insights answer as metrics records: one per page key, or per page
// key and device for an answer by device.
#include <algorithm>
#include <map>
#include <set>

#include "clarity.h"
#include "core/text.h"
#include "keyed.h"
#include "sources/client/source_store.h"

namespace zelto::clarity {

namespace {

// Behaviour blocks by reduced metric name and the count field each fills.
const std::map<std::string, std::string> METRIC = {
    {"deadclickcount", "dead"},
    {"deadclicks", "dead"},
    {"rageclickcount", "rage"},
    {"rageclicks", "rage"},
    {"quickbackclick", "quickback"},
    {"quickbacks", "quickback"},
    {"excessivescroll", "excessive"},
    {"excessivescrolls", "excessive"},
    {"scripterrorcount", "script_errors"},
    {"scripterrors", "script_errors"},
    {"errorclickcount", "error_clicks"},
    {"errorclicks", "error_clicks"},
};
const std::vector<std::string> PAGE_COLUMNS = {"url", "visitedurl", "pageurl"};
const std::vector<std::string> SCROLL = {"averagescrolldepth", "avgscrolldepth", "scrolldepth",
                                         "average"};
const std::vector<std::string> ENGAGED = {"activetime", "totaltime", "averageengagementtime",
                                          "engagementtime", "average"};

// One key's figures, gathered over all blocks. by_field holds the session counts that behaviour
// blocks give, kept apart from the fields until parse knows whether a traffic block gave
// "sessions".
struct Record {
  Json fields = Json::object();
  std::vector<double> sessions_seen;  // behaviour blocks' session counts
  std::map<std::string, double> by_field;
};

// The first cell, in the row's order, whose reduced heading is one of `names`.
const Json* cell(const Json& row, const std::vector<std::string>& names) {
  // The row's order decides, not that of `names`. The pointer leads into the row, so it is valid
  // no longer than the row is.
  for (const auto& [h, v] : row.items()) {
    std::string k = low(Json(h));
    if (std::find(names.begin(), names.end(), k) != names.end()) return &v;
  }
  return nullptr;
}

// Passes over a device cell that is not set. An empty result leaves the row under its plain page
// key.
std::string device_of(const Json& row) {
  for (const auto& [h, v] : row.items()) {
    if (low(Json(h)) != "device" || !sources::is_set(v)) continue;
    std::string d = v.is_string() ? v.get<std::string>() : dumps(v);
    return lower(strip(d));
  }
  return "";
}

// Sums, because several rows can fall on one key, as when their addresses differ just in a
// tracking parameter: 3 and then 4 give 7. A missing number leaves the field absent, which stays
// distinct from a counted 0.
void add(Json& rec, const char* field, std::optional<double> n) {
  if (!n) return;
  rec[field] = (rec.contains(field) ? rec[field].get<double>() : 0.0) + *n;
}

std::string text_of(const Json& v) {
  return v.is_string() ? v.get<std::string>() : dumps(v);
}

// `name` must already be reduced by low(), as the comparisons are with reduced names. A block of
// another name adds no figures, though its row still makes a record for the key.
void read_row(const std::string& name, const Json& row, Record& r) {
  Json& rec = r.fields;
  if (name == "traffic") {
    add(rec, "sessions", first(row, {"totalsessioncount", "sessionscount", "sessions"}));
    add(rec, "bot_sessions", first(row, {"totalbotsessioncount"}));
    add(rec, "users", first(row, {"distantusercount", "distinctusercount"}));
  } else if (auto m = METRIC.find(name); m != METRIC.end()) {
    const std::string& f = m->second;
    // Headings are reduced, so the field's own name is tried without its underscore:
    // "script_errors" as "scripterrors".
    std::string bare_f = f;
    std::erase(bare_f, '_');
    add(rec, f.c_str(), first(row, {"subtotal", "count", "total", bare_f, name, "sessionscount"}));
    // A percentage cannot be summed over rows, so the last one read stands, as with scroll and
    // engagement below.
    if (auto pct = first(row, {"sessionswithmetricpercentage"})) rec[f + "_pct"] = *pct;
    if (auto s = first(row, {"sessionscount"}); s && !rec.contains("sessions")) {
      r.by_field[f] = *s;
    }
  } else if (name == "scrolldepth") {
    if (auto s = first(row, SCROLL)) rec["scroll"] = *s;
  } else if (name == "engagementtime") {
    // The total time wins for "engagement" wherever it stands in the row. A row with totaltime 90
    // and activetime 40 gives engagement 90 and active 40; with activetime 40 alone both become
    // 40.
    auto broad = first(row, ENGAGED), total = first(row, {"totaltime"}),
         active = first(row, {"activetime"});
    if (total) {
      rec["engagement"] = *total;
    } else if (broad) {
      rec["engagement"] = *broad;
    }
    if (active) rec["active"] = *active;
  }
}

// The record's fields in the column order the rest of the system lists.
Json ordered(const Json& rec) {
  // This list is also a filter: a field that read_row fills but that is not named here is lost
  // from the result.
  static const char* ORDER[] = {"sessions",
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
  Json out = Json::object();
  for (const char* f : ORDER) {
    auto it = rec.find(f);
    if (it != rec.end()) out[f] = *it;
  }
  return out;
}

}  // namespace

// Works in two passes: the blocks are read into records by key, then each record is settled and
// put in order. The second pass must wait for the last block, since blocks about one page may come
// in any order.
Parsed parse(const Json& answer) {
  Parsed out;
  if (!answer.is_array()) return out;
  Keyed<Record> records;
  for (const Json& block : answer) {
    if (!block.is_object()) {
      throw Error("A block of Clarity's answer is not a map; the answer is malformed.");
    }
    Json metric = block.contains("metricName") ? block["metricName"] : Json(nullptr);
    std::string name = low(metric);
    // The rows are read where they stand: a block may hold a whole site.
    static const Json none = Json::array();
    auto found = block.find("information");
    // Both branches are const Json lvalues, so the reference binds to the block's own rows or to
    // the static empty array and nothing is copied.
    const Json& rows = found != block.end() && sources::is_set(*found) ? *found : none;
    // A number or boolean stops the whole parse, while other values that are no array, such as
    // text, are passed over further down after their label is noted.
    if (rows.is_number() || rows.is_boolean()) {
      throw Error("A block of Clarity's answer holds a number in place of its rows.");
    }
    std::set<std::string> heads;
    if (rows.is_array()) {
      for (const Json& row : rows) {
        if (!row.is_object()) continue;
        for (const auto& [h, v] : row.items()) heads.insert(h);
      }
    }
    std::string label = sources::is_set(metric) ? text_of(metric) : "?";
    // The headings seen are noted for each label, sorted and without repeats, even when no row
    // yields a page key. A later block with the same label replaces the list.
    out.fields[label] = Json(std::vector<std::string>(heads.begin(), heads.end()));
    if (!rows.is_array()) continue;
    for (const Json& row : rows) {
      if (!row.is_object()) continue;
      const Json* page = cell(row, PAGE_COLUMNS);
      std::string key = page && page->is_string() ? page_key(page->get<std::string>()) : "";
      if (key.empty()) continue;
      // The device becomes part of the key, so a page's rows for "mobile" and "desktop" build
      // separate records, with keys ending in "|mobile" and "|desktop".
      if (std::string d = device_of(row); !d.empty()) key += "|" + d;
      read_row(name, row, records.at(key));
    }
  }
  for (auto& [key, r] : records.items()) {
    // A traffic block's count wins even if it came after the behaviour blocks. Without one, the
    // largest behaviour count stands in, not the sum, since one session can show several
    // behaviours: dead 12 and rage 30 give 30.
    if (!r.fields.contains("sessions") && !r.by_field.empty()) {
      double most = 0;
      bool any = false;
      for (const auto& [f, s] : r.by_field) {
        most = any ? std::max(most, s) : s;
        any = true;
      }
      r.fields["sessions"] = most;
    }
    append_new(out.pages, key, ordered(r.fields));
    r = Record{};  // the ordered copy is all that is kept
  }
  return out;
}

}  // namespace zelto::clarity
