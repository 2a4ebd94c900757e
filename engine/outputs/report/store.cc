// read_store: the report's record read from the store on one read-only
// connection, as the run pack makes those members, and its pages streamed
// from the store on a connection of their own.
#include "store.h"

#include <algorithm>
#include <set>
#include <string>

#include "audit/base/outcome.h"
#include "audit/library/counts.h"
#include "audit/library/fold.h"
#include "audit/library/retired_views.h"
#include "audit/library/zelto_library.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "gsc_clicks.h"
#include "outputs/pack/zelto_pack.h"

namespace zelto::report {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view BY_USER = "by the user";
// The side files the report prints from.
constexpr std::pair<std::string_view, std::string_view> SIDE_FILES[] = {
    {"bot_view", "bot_view.json"}, {"changes", "changes.json"}};
// The page columns the report reads, in the order page_sql selects them.
enum PageColumn { URL, STATUS, CONTENT_TYPE, RENDER_NEED, RENDER_WHY, GROUP };

sql::OpenOptions reading() {
  sql::OpenOptions o;
  o.read_only = true;
  o.create = false;
  return o;
}

Json json_of(const sql::Value& v) {
  if (v.is_null()) return nullptr;
  if (v.is_int()) return v.as_int();
  if (v.is_real()) return v.as_real();
  return v.as_text();
}

bool truthy(const Json& v) {
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string() || v.is_array() || v.is_object()) return !v.empty();
  return true;
}

// The settings as key -> text (null for a NULL value).
Json read_settings(sql::Db& db) {
  Json map = Json::object();
  for (const auto& r : db.query("SELECT key, value FROM settings")) {
    map[r[0].as_text()] = r[1].is_null() ? Json(nullptr) : Json(r[1].as_text());
  }
  return map;
}

std::string setting(const Json& s, std::string_view k, std::string fallback = "") {
  auto it = s.find(k);
  return it == s.end() || it->is_null() ? fallback : it->get<std::string>();
}

Json read_json_file(const fs::path& p) {
  try {
    return loads(read_file(p));
  } catch (const ParseError& e) {
    throw Error("The run's file " + p.string() + " is not valid JSON (" + e.what() +
                "); the run cannot be packed until it is repaired or removed.");
  }
}

Json read_ledger(const fs::path& run) {
  fs::path p = run / "ledger.json";
  if (!fs::exists(p)) return Json{{"interrupted", true}};
  Json ledger = read_json_file(p);
  if (!ledger.is_object()) {
    throw Error("The run's file " + p.string() + " is not a record; the run cannot be packed.");
  }
  return ledger;
}

double number_text(const std::string& text, std::string_view what) {
  if (text.empty()) return 0;
  try {
    std::size_t used = 0;
    double v = std::stod(text, &used);
    if (used == text.size()) return v;
  } catch (const std::exception&) {
  }
  throw Error("The crawl's stored " + std::string(what) + ", \"" + text +
              "\", is not a number; the crawl database is damaged.");
}

std::string fetched_on(const Json& s) {
  if (setting(s, "mode") != "import")
    return pack::date_text(number_text(setting(s, "started_at"), "start time"));
  std::string when = setting(s, "export_date");
  if (when.empty()) when = "not in the export";
  return pack::export_date_text(when).value_or(when);
}

// Whether the run has what only the run pack's whole reading answers: no
// HTML page answering 200 (the access diagnosis then reads every response).
bool needs_whole_pack(sql::Db& db) {
  return db.scalar(
               "SELECT count(*) FROM responses WHERE typeof(status)='integer' AND status=200 "
               "AND typeof(content_type)='text' AND substr(content_type,1,9)='text/html'")
             .as_int() == 0;
}

// The stored findings in the store's order, folded as the record folds them.
void each_folded(sql::Db& db, const library::FoldVisitor& fn) {
  const Json& aliases = library::shared().aliases();
  std::string ids;
  for (const auto& [alias, primary] : aliases.items()) {
    std::string quoted = "'";
    for (char c : alias) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    ids += (ids.empty() ? "" : ",") + quoted + "'";
  }
  auto stored = [&](const std::string& where, const library::FoldVisitor& visit) {
    library::FoldRow row;
    db.each(
        "SELECT check_id, url, NULL, severity FROM findings" + where + " ORDER BY check_id, url",
        {}, [&](const sql::Row& r) {
          row.check_id = json_of(r[0]);
          row.url = json_of(r[1]);
          row.evidence = nullptr;
          row.severity = json_of(r[3]);
          visit(row);
          return true;
        });
  };
  library::fold_findings(
      [&](const library::FoldVisitor& visit) {
        if (!ids.empty()) stored(" WHERE check_id IN (" + ids + ")", visit);
      },
      [&](const library::FoldVisitor& visit) { stored("", visit); }, fn);
}

Json read_checks(sql::Db& db) {
  auto cols = db.columns("checks_run");
  auto pick = [&](std::string_view c) {
    return std::find(cols.begin(), cols.end(), c) != cols.end() ? std::string(c)
                                                                : std::string("''");
  };
  std::string sql =
      "SELECT check_id, title, acceptance, source, pages_judged, pages_not_checkable, findings, " +
      pick("needs") + ", " + pick("state") + ", " + pick("grp") +
      " FROM checks_run ORDER BY check_id";
  Json checks = Json::array();
  for (const auto& r : db.query(sql)) {
    Json c = Json::object();
    c["check_id"] = r[0].as_text();
    c["title"] = json_of(r[1]);
    c["acceptance"] = json_of(r[2]);
    c["source"] = json_of(r[3]);
    c["severity_rule"] = "";
    c["pages_judged"] = json_of(r[4]);
    c["not_checkable"] = json_of(r[5]);
    c["findings"] = json_of(r[6]);
    c["needs"] = r[7].is_null() ? "" : r[7].as_text();
    std::string state = r[8].is_null() ? "" : r[8].as_text();
    c["state"] =
        !state.empty() ? state : pack::state_of(r[6].as_int(), r[4].as_int(), r[5].as_int());
    c["grp"] = r[9].is_null() ? "" : r[9].as_text();
    checks.push_back(std::move(c));
  }
  return checks;
}

std::int64_t rendered_count(sql::Db& db) {
  if (!pack::has(db, "rendered")) return 0;
  return db.scalar("SELECT count(*) FROM rendered WHERE state='rendered'").as_int();
}

void mark_render_blocked(Json& checks, std::int64_t rendered) {
  for (auto& c : checks) {
    if (checks::blocked_by_rendering(c["state"].get<std::string>(), c["needs"].get<std::string>(),
                                     rendered))
      c["why"] = "render";
  }
}

Json rendering_state(sql::Db& db, const Json& s, std::int64_t rendered) {
  std::string text = setting(s, "render");
  if (text.empty()) text = "no";
  text = ascii_lower(text);
  std::int64_t tried =
      pack::has(db, "rendered") ? db.scalar("SELECT count(*) FROM rendered").as_int() : 0;
  bool skipped = text.rfind("skipped", 0) == 0;
  std::string reason = skipped && text.size() > 8 ? strip(text.substr(8)) : "";
  return Json{{"on", rendered > 0},
              {"pages", rendered},
              {"tried", tried},
              {"failed", tried - rendered},
              {"stopped", text.rfind("stopped", 0) == 0},
              {"skipped", reason}};
}

void add_stopped(Json& d, const Json& s) {
  std::string stopped = setting(s, "stopped");
  if (stopped.find(BY_USER) == std::string::npos) return;
  std::string stage = setting(s, "stopped_stage");
  bool ran = d.contains("checks") && d["checks"].is_array() && !d["checks"].empty();
  d["stopped"] = Json{{"stage", stage.empty() ? "crawling" : stage},
                      {"said", stopped},
                      {"checks", !setting(s, "checks_stopped").empty() ? "not run"
                                 : ran                                 ? "ran"
                                                                       : "not run"}};
}

// The page groups the run pack tags pages with: templates it lists, for a
// run with findings and the pages' templates stored.
std::set<std::string> group_names(sql::Db& db) {
  std::set<std::string> names;
  if (!pack::has(db, "templates") || !pack::has(db, "findings") || !pack::has(db, "url_templates"))
    return names;
  for (const auto& r : db.query("SELECT name FROM templates"))
    names.insert(r[0].is_text() ? r[0].as_text() : "");
  return names;
}

std::string page_sql(sql::Db& db, bool groups) {
  auto cols = db.columns("responses");
  bool render = std::find(cols.begin(), cols.end(), "render_need") != cols.end();
  return std::string("SELECT r.url, r.status, r.content_type, ") +
         (render ? "r.render_need, r.render_why" : "NULL, NULL") +
         (groups ? ", t.template FROM responses r LEFT JOIN url_templates t ON t.url = r.url"
                 : ", NULL FROM responses r") +
         " ORDER BY r.url";
}

// The pages of the store, each read into a row the visitor sees alone.
PageSource stored_pages(const fs::path& file, std::set<std::string> names) {
  return [file, names = std::move(names)](const PageVisitor& fn) {
    sql::Db db(file, reading());
    GscClicks gsc(db);
    Json cell[6], clicks;
    db.each(page_sql(db, !names.empty()), {}, [&](const sql::Row& r) {
      for (int i = URL; i <= GROUP; ++i) cell[i] = json_of(r[i]);
      if (!cell[URL].is_string()) {
        throw Error(
            "The run pack has a page without its \"url\" text, so no report can be made; pack "
            "the run again.");
      }
      bool rendered = truthy(cell[RENDER_NEED]);
      bool grouped = cell[GROUP].is_string() && names.count(cell[GROUP].get<std::string>());
      std::optional<std::int64_t> joined;
      if (!gsc.empty()) joined = gsc.of(cell[URL].get_ref<const std::string&>());
      if (joined) clicks = *joined;
      fn(PageRow{cell[URL], &cell[STATUS], &cell[CONTENT_TYPE],
                 rendered ? &cell[RENDER_NEED] : nullptr, rendered ? &cell[RENDER_WHY] : nullptr,
                 grouped ? &cell[GROUP] : nullptr, joined ? &clicks : nullptr});
      return true;
    });
  };
}

Json frame(sql::Db& db, const fs::path& run) {
  Json s = read_settings(db);
  Json d = Json::object();
  d["site"] = s.contains("start") && !s["start"].is_null() ? s["start"] : Json(nullptr);
  d["mode"] = setting(s, "mode", "full");
  d["fetched_on"] = fetched_on(s);
  d["ledger"] = read_ledger(run);
  std::int64_t rendered = rendered_count(db);
  if (pack::has(db, "findings")) {
    d["checks"] = read_checks(db);
    mark_render_blocked(d["checks"], rendered);
    d["findings"] = nullptr;  // read by each_finding
    library::fold_checks_apart(d,
                               [&](const library::FoldVisitor& visit) { each_folded(db, visit); });
  }
  d["rendering"] = rendering_state(db, s, rendered);
  d["counts"] = library::crawl_counts(db);
  add_stopped(d, s);
  for (const auto& [key, name] : SIDE_FILES) {
    fs::path p = run / name;
    if (fs::exists(p)) d[std::string(key)] = read_json_file(p);
  }
  return d;
}

}  // namespace

std::optional<StoreRecord> read_store(const fs::path& run) {
  fs::path file = run / "crawl.sqlite";
  if (!fs::exists(file)) return std::nullopt;
  sql::Db db(file, reading());
  library::hide_retired(db);
  if (needs_whole_pack(db)) return std::nullopt;
  StoreRecord out{frame(db, run), stored_pages(file, group_names(db))};
  return out;
}

}  // namespace zelto::report
