// The read tools over what the later steps wrote: the checks' findings, the
// tickets, and the alert events of a compared crawl.
#include <algorithm>
#include <map>

#include "core/sqlite.h"
#include "core/sqlite_json.h"
#include "core/text.h"
#include "crawl_access.h"
#include "folders/check_library/check_library.h"
#include "folders/runs/runs.h"
#include "tools.h"

namespace zelto::mcp {

namespace {

// Counted in code points through first_code_points, not in bytes; tickets applies it to a
// description before answering.
constexpr std::size_t DESCRIPTION_CAP = 2000;

// Turns the conditions into one clause: {"state=?", "key=?"} gives "WHERE state=? AND key=?", and
// an empty list gives an empty string, so the query covers the whole table. The text enters the
// SQL as it stands, so callers pass fixed fragments with placeholders and bind the values
// separately, in the same order.
std::string where_of(const std::vector<std::string>& conditions) {
  std::string out;
  for (const std::string& c : conditions) out += (out.empty() ? "WHERE " : " AND ") + c;
  return out;
}

// The texts of one checks_run row, held in memory by check id so that findings can attach them to
// its rows without another join. The acceptance is already capped when stored here.
struct CheckRecord {
  Json title, acceptance, source;
};

// The flags the other surfaces count, beside the raw total: of the crawl,
// or of the asked primary check; none for an alias, a url or a template
// filter, which those surfaces do not count by.
void add_flags(Json& answer, sql::Db& db, const Json& a, const Json& entry) {
  if (given(a["url"]) || given(a["template"]) || !has(db, "checks_run")) return;
  const library::Library& lib = library::shared();
  const auto flags = library::counted_flags(db, lib);
  std::int64_t n = 0;
  if (given(a["check_id"])) {
    const std::string id = a["check_id"].get<std::string>();
    if (lib.primary(id) != id) return;  // an alias's flags count under its primary
    auto it = flags.find(id);
    // A check without an entry in the counts answers 0 rather than leaving the member out: it
    // exists but has nothing flagged.
    n = it == flags.end() ? 0 : it->second;
  } else {
    for (const auto& [id, count] : flags) n += count;
  }
  answer["flags"] = n;
  answer["figures_note"] = counted_note(entry);
}

// A check id that no check of the crawl has and no finding names is a
// mistake, not a check with nothing found: checks_catalogue refuses it too.
void refuse_unknown_check(sql::Db& db, const std::string& id) {
  sql::Params p = {id};
  // A check that ran and found nothing has a row here and none in findings, so this lookup is what
  // lets it pass and answer an empty list.
  if (has(db, "checks_run") &&
      db.query_one("SELECT 1 FROM checks_run WHERE check_id=?", p).has_value())
    return;
  // Reads the findings table without testing for it, so the caller must have made sure that it
  // exists, as findings does before calling.
  if (db.query_one("SELECT 1 FROM findings WHERE check_id=? LIMIT 1", p).has_value()) return;
  throw ToolError("no check " + cap(Json(id)) +
                  " on this crawl; checks_catalogue with flagged_only false lists its checks");
}

// The rules an alert event can have (the alerts module's), which the rule
// filter must name.
constexpr std::string_view ALERT_RULES[] = {
    "canonical", "canonical_away", "completeness", "findings",        "h1",
    "inlinks",   "noindex_gained", "noindex_lost", "redirect_target", "sitemap",
    "size",      "status",         "title",        "vanished"};

// The match is exact, including case. The refusal spells out the whole list, so the caller can
// correct the name from the answer alone.
void refuse_unknown_rule(const Json& rule) {
  const std::string name = rule.get<std::string>();
  for (std::string_view r : ALERT_RULES)
    if (name == r) return;
  std::string all;
  for (std::string_view r : ALERT_RULES) all += (all.empty() ? "" : ", ") + std::string(r);
  throw ToolError("no alert rule \"" + cap(Json(name)) + "\"; the rules are " + all);
}

}  // namespace

// One filter, built once as SQL text plus bound values, feeds three queries: the total, the counts
// per check and the listed page. They must keep sharing it, or the figures stop describing the
// same rows. Limit and offset touch the list only.
Json findings(Context& ctx, const Json& a) {
  std::int64_t limit = clamp_limit(a["limit"], 500);
  std::int64_t offset = clamp_offset(a["offset"]);
  auto db = db_of(ctx, a["crawl_id"]);
  if (!has(*db, "findings")) throw ToolError("no checks ran on this crawl yet");
  std::vector<std::string> conditions;
  sql::Params values;
  std::string join;
  if (given(a["check_id"])) {
    refuse_unknown_check(*db, a["check_id"].get<std::string>());
    conditions.push_back("f.check_id=?");
    values.push_back(a["check_id"].get<std::string>());
  }
  if (given(a["url"])) {
    conditions.push_back("f.url=?");
    values.push_back(a["url"].get<std::string>());
  }
  if (given(a["template"])) {
    if (!has(*db, "url_templates")) {
      throw ToolError("this crawl has no templates yet: run the tickets module on it");
    }
    // An inner join, so findings on a URL without a template row drop out of the total, the counts
    // and the list alike. It holds no placeholder, which keeps the bound values in the order of
    // the conditions.
    join = "JOIN url_templates t ON t.url=f.url";
    conditions.push_back("t.template=?");
    // The column is compared with what template_key_of returns for this crawl, not with the
    // caller's own text.
    values.push_back(
        template_key_of(crawl_dir(ctx, a["crawl_id"]), a["template"].get<std::string>()));
  }
  std::string tail = join + " " + where_of(conditions);
  std::int64_t total = db->scalar("SELECT count(*) FROM findings f " + tail, values).as_int();
  // A finding whose check has no record here is still listed: its title is null in by_check, and
  // its row simply lacks title, acceptance and source.
  std::map<std::string, CheckRecord> records;
  for (const sql::Row& r :
       db->query("SELECT check_id, title, acceptance, source FROM checks_run")) {
    records[r[0].as_text()] = {sql::json_of(r[1]), cap(r[2]), sql::json_of(r[3])};
  }
  // The same numbers are kept twice: per_check for lookup by id, and this vector to be sorted into
  // by_check.
  std::vector<std::pair<std::string, std::int64_t>> counts;
  Json per_check = Json::object();
  for (const sql::Row& r :
       db->query("SELECT f.check_id, count(*) FROM findings f " + tail + " GROUP BY f.check_id",
                 values)) {
    counts.emplace_back(r[0].as_text(), r[1].as_int());
    per_check[r[0].as_text()] = r[1].as_int();
  }
  std::stable_sort(counts.begin(), counts.end(), [](const auto& x, const auto& y) {
    // Largest count first, ties by id: counts of B 5, C 9 and A 5 come out as C, A, B.
    if (x.second != y.second) return x.second > y.second;
    return to_u32(x.first) < to_u32(y.first);
  });
  Json by_check = Json::array();
  for (const auto& [check, n] : counts) {
    auto it = records.find(check);
    by_check.push_back({{"check", check},
                        {"title", it != records.end() ? it->second.title : Json()},
                        {"pages", n}});
  }
  // LIMIT and OFFSET are the last placeholders of the query, so their values must follow those of
  // the filter, limit first.
  sql::Params paged = values;
  paged.push_back(limit);
  paged.push_back(offset);
  Json list = Json::array();
  db->each("SELECT f.check_id, f.url, f.evidence, f.severity FROM findings f " + tail +
               " ORDER BY f.check_id, f.url LIMIT ? OFFSET ?",
           paged, [&](const sql::Row& r) {
             Json f = {{"check", sql::json_of(r[0])},
                       {"url", sql::json_of(r[1])},
                       {"evidence", cap(r[2])},
                       {"severity", sql::json_of(r[3])}};
             auto it = records.find(r[0].as_text());
             if (it != records.end()) {
               f["title"] = it->second.title;
               f["acceptance"] = it->second.acceptance;
               f["source"] = it->second.source;
             }
             list.push_back(std::move(f));
             return true;
           });
  Json answer = head(a["crawl_id"].get<std::string>(), *db);
  // The total covers the whole filter while list.size() is this page alone: 1200 matches read from
  // offset 1000 may list 200.
  add_paging(answer, "total", total, offset, list.size());
  const Json entry = note_partial(answer, crawl_dir(ctx, a["crawl_id"]), *db);
  // Here flags is null whatever the filter, with the reason beside it. In the other branch
  // add_flags may leave the member out altogether, which means that the filter has no such count.
  if (const char* why = uncounted_note(entry)) {
    // Rows a killed run of the checks left are no count of the crawl's flags.
    answer["flags"] = nullptr;
    answer["figures_note"] = why;
  } else {
    add_flags(answer, *db, a, entry);
  }
  answer["per_check"] = std::move(per_check);
  answer["by_check"] = std::move(by_check);
  answer["note"] = DATA_NOTE;
  // The list is moved only now because add_paging above still needed its size.
  answer["findings"] = std::move(list);
  return answer;
}

// The database decides which tickets are listed and in what order; tickets.json only adds their
// summary and description, matched by key.
Json tickets(Context& ctx, const Json& a) {
  std::int64_t limit = clamp_limit(a["limit"], 200);
  std::int64_t offset = clamp_offset(a["offset"]);
  auto db = db_of(ctx, a["crawl_id"]);
  if (!has(*db, "tickets")) {
    throw ToolError("no tickets on this crawl yet: run the tickets module on it");
  }
  const bool by_key = given(a["key"]);
  std::vector<std::string> conditions;
  sql::Params values;
  // Checked even when a key is given and the state goes unused, so a misspelt state is refused in
  // both cases.
  const std::string state = a["state"].get<std::string>();
  if (state != "open" && state != "closed" && state != "all") {
    throw ToolError("state must be open, closed or all, not \"" + cap(Json(state)) + "\"");
  }
  // A key names its ticket whatever its state: with the state filter left on, asking for a closed
  // ticket by key under "open" would find nothing.
  if (state != "all" && !by_key) {
    conditions.push_back("state=?");
    values.push_back(state);
  }
  if (given(a["check_id"])) {
    conditions.push_back("check_id=?");
    values.push_back(a["check_id"].get<std::string>());
  }
  if (by_key) {
    conditions.push_back("key=?");
    values.push_back(a["key"].get<std::string>());
  }
  std::string where = where_of(conditions);
  std::int64_t count = db->scalar("SELECT count(*) FROM tickets " + where, values).as_int();
  sql::Params paged = values;
  paged.push_back(limit);
  paged.push_back(offset);
  // The key settles ties in urls, so successive offsets walk through one and the same order.
  std::vector<sql::Row> rows =
      db->query("SELECT key, check_id, template, severity, urls, state FROM tickets " + where +
                    " ORDER BY urls DESC, key LIMIT ? OFFSET ?",
                paged);
  // The texts of the listed tickets only, moved out of the file's list.
  std::map<std::string, Json> texts;
  // Gives every listed key an empty object first. The lookup in the answer loop relies on it: with
  // no ticket file, or no entry for the key, the summary is null instead of the iterator being
  // invalid.
  for (const sql::Row& r : rows) texts[r[0].as_text()] = Json::object();
  fs::path file = crawl_dir(ctx, a["crawl_id"]) / "tickets" / "tickets.json";
  std::error_code ec;
  if (fs::exists(file, ec)) {
    Json list = read_json(file);
    // A plain Error, not a ToolError: a damaged file is an internal failure, not a refusal of what
    // the caller asked.
    if (!list.is_array()) throw Error("The ticket file " + file.string() + " is not a JSON list.");
    for (Json& entry : list) {
      if (!entry.is_object() || !entry.contains("key")) {
        throw Error("The ticket file " + file.string() + " holds an entry without a key.");
      }
      // A key that is not a string is looked up by its JSON text, so the number 12 is sought as
      // "12".
      auto listed = texts.find(entry["key"].is_string() ? entry["key"].get<std::string>()
                                                        : dumps(entry["key"]));
      // Entries of tickets outside this page are skipped. If the file repeats a key, the later
      // entry replaces the earlier one.
      if (listed != texts.end()) listed->second = std::move(entry);
    }
  }
  // Only a lookup by key refuses when empty; a filter that matches nothing answers with an empty
  // list.
  if (by_key && rows.empty()) {
    throw ToolError("no ticket " + a["key"].get<std::string>() +
                    " on this crawl; call tickets without key for the list");
  }
  const bool with_description = a["detail"].get<bool>() || by_key;
  const auto labels = runs::template_labels(crawl_dir(ctx, a["crawl_id"]));
  Json list = Json::array();
  for (const sql::Row& r : rows) {
    auto it = texts.find(r[0].as_text());
    const Json& entry = it->second;
    // The page group by the name the window and the reports give it.
    const Json group =
        r[2].is_text() ? Json(runs::template_label(labels, r[2].as_text())) : sql::json_of(r[2]);
    Json t = {{"key", sql::json_of(r[0])},
              {"check", sql::json_of(r[1])},
              {"template", group},
              {"severity", sql::json_of(r[3])},
              {"urls", sql::json_of(r[4])},
              {"state", sql::json_of(r[5])},
              {"summary", entry.contains("summary") ? entry["summary"] : Json()}};
    if (with_description) {
      Json d = entry.contains("description") ? entry["description"] : Json();
      // A missing, empty or non-text description becomes null, so the member is present whenever
      // descriptions were asked for.
      if (d.is_string() && !d.get<std::string>().empty()) {
        t["description"] = first_code_points(d.get<std::string>(), DESCRIPTION_CAP);
      } else {
        t["description"] = nullptr;
      }
    }
    list.push_back(std::move(t));
  }
  Json answer = head(a["crawl_id"].get<std::string>(), *db);
  add_paging(answer, "count", count, offset, list.size());
  answer["tickets"] = std::move(list);
  return answer;
}

Json alerts(Context& ctx, const Json& a) {
  if (given(a["rule"])) refuse_unknown_rule(a["rule"]);
  fs::path dir = crawl_dir(ctx, a["crawl_id"]) / "alerts";
  Json answer;
  {
    // The database serves the head alone, and the block lets go of it before the alert files are
    // read.
    auto db = db_of(ctx, a["crawl_id"]);
    answer = head(a["crawl_id"].get<std::string>(), *db);
  }
  std::error_code ec;
  if (!fs::exists(dir / "events.json", ec)) {
    throw ToolError("no alerts ran on this crawl: it is not the current side of a comparison yet");
  }
  Json events = read_json(dir / "events.json");
  if (!events.is_array())
    throw Error("The alert file " + (dir / "events.json").string() + " is not a JSON list.");
  const library::Library& lib = library::shared();
  Json kept = Json::array();
  for (const Json& e : events) {
    if (!e.is_object())
      throw Error("An alert event in " + (dir / "events.json").string() + " is not an object.");
    Json url = e.contains("url") ? e["url"] : Json();
    std::string id = url.is_null() ? "" : (url.is_string() ? url.get<std::string>() : dumps(url));
    // An event can name a check in its url member: "check:abc" becomes "abc", the bare id that the
    // library is asked about. Other values go to the same question unchanged.
    if (id.starts_with("check:")) id.erase(0, 6);
    // Events of retired checks are dropped before the rule filter, so they are missing from the
    // count too.
    if (lib.retired(id)) continue;
    if (given(a["rule"])) {
      if (!e.contains("rule"))
        throw Error("An alert event has no rule; the alert file is damaged.");
      if (e["rule"] != a["rule"]) continue;
    }
    Json copy = Json::object();
    for (auto it = e.begin(); it != e.end(); ++it) {
      // Only these three members go through cap; the others are copied as the file has them.
      bool capped = it.key() == "before" || it.key() == "after" || it.key() == "evidence";
      copy[it.key()] = capped ? Json(cap(it.value())) : it.value();
    }
    kept.push_back(std::move(copy));
  }
  Json summary = Json::object();
  if (fs::exists(dir / "summary.json", ec)) summary = read_json(dir / "summary.json");
  // A missing summary, or one that is not an object, leaves coverage and the reasons null; the
  // events are still answered.
  if (!summary.is_object()) summary = Json::object();
  answer["events"] = kept;
  // Counts what is left after both filters. This tool has no paging, so it equals the number of
  // events listed.
  answer["count"] = kept.size();
  answer["coverage"] = summary.contains("coverage") ? summary["coverage"] : Json();
  answer["not_comparable_reasons"] =
      summary.contains("not_comparable_reasons") ? summary["not_comparable_reasons"] : Json();
  answer["note"] = DATA_NOTE;
  return answer;
}

}  // namespace zelto::mcp
