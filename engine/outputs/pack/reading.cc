// The reading steps of the record that other readers of a run share: its
// settings, ledger and run files, stored numbers, checks, rendering, stop
// record and folded findings.
#include <algorithm>
#include <cmath>

#include "core/files.h"
#include "core/sqlite_json.h"
#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "folders/check_library/check_library.h"
#include "folders/runs/connected.h"
#include "folders/runs/runs.h"
#include "pack.h"
#include "pack_steps.h"

namespace zelto::pack {

namespace {

namespace fs = std::filesystem;

}  // namespace

std::string Settings::text(std::string_view k, std::string fallback) const {
  auto it = map.find(k);
  // Only a missing or null setting gives the fallback; a stored empty text comes back empty.
  // Reading as a string works because read_settings stores nothing but text and null.
  return it == map.end() || it->is_null() ? fallback : it->get<std::string>();
}

bool Settings::present(std::string_view k) const {
  auto it = map.find(k);
  return it != map.end() && !it->is_null();
}

Settings read_settings(sql::Db& db) {
  Settings s;
  for (const auto& r : db.query("SELECT key, value FROM settings")) {
    s.map[r[0].as_text()] = r[1].is_null() ? Json(nullptr) : Json(r[1].as_text());
  }
  s.map.erase("robots_txt");
  return s;
}

Json read_run_file(const fs::path& p) {
  try {
    return loads(read_file(p));
  } catch (const ParseError& e) {
    throw Error("The run's file " + p.string() + " is not valid JSON (" + e.what() +
                "); the run cannot be packed until it is repaired or removed.");
  }
}

Json read_ledger(const fs::path& run) {
  fs::path p = run / "ledger.json";
  // A folder without a ledger is not an error here: it reads as an interrupted run, so callers get
  // an object either way.
  if (!fs::exists(p)) return Json{{"interrupted", true}};
  Json ledger = read_run_file(p);
  if (!ledger.is_object()) {
    throw Error("The run's file " + p.string() + " is not a record; the run cannot be packed.");
  }
  ledger.erase("sitemap_only");
  ledger.erase("crawl_only");
  return ledger;
}

double stored_number(const std::string& text, std::string_view what) {
  if (text.empty()) return 0;
  try {
    std::size_t used = 0;
    double v = std::stod(text, &used);
    // The whole text must be used up: for "12abc" stod gives 12 with used at 2 of 5, which falls
    // through to the throw below. Texts that stod itself refuses, or that are out of range, end at
    // the same throw.
    if (used == text.size()) return v;
  } catch (const std::exception&) {
  }
  throw Error("The crawl's stored " + std::string(what) + ", \"" + text +
              "\", is not a number; the crawl database is damaged.");
}

std::int64_t whole_figure(const Json* v) {
  return runs::whole_figure(v);
}

Json read_checks(sql::Db& db) {
  auto cols = db.columns("checks_run");
  // Puts an empty text literal in place of a column the table lacks. The query then keeps its ten
  // columns, and the reads by position below hold for either table shape.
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
    c["title"] = sql::json_of(r[1]);
    c["acceptance"] = sql::json_of(r[2]);
    c["source"] = sql::json_of(r[3]);
    c["severity_rule"] = "";
    c["pages_judged"] = sql::json_of(r[4]);
    c["not_checkable"] = sql::json_of(r[5]);
    c["findings"] = sql::json_of(r[6]);
    c["needs"] = r[7].is_null() ? "" : r[7].as_text();
    std::string state = r[8].is_null() ? "" : r[8].as_text();
    // A stored state wins. Otherwise it is worked out from the counts, passed as findings, judged,
    // not checkable, which is not their order in the row.
    c["state"] = !state.empty() ? state : state_of(r[6].as_int(), r[4].as_int(), r[5].as_int());
    c["grp"] = r[9].is_null() ? "" : r[9].as_text();
    checks.push_back(std::move(c));
  }
  return checks;
}

std::int64_t rendered_count(sql::Db& db) {
  // A store may have no such table, and the query would then fail, so its presence is asked first.
  if (!has(db, "rendered")) return 0;
  return db.scalar("SELECT count(*) FROM rendered WHERE state='rendered'").as_int();
}

std::int64_t mark_render_blocked(Json& checks, std::int64_t rendered) {
  std::int64_t blocked = 0;
  for (auto& c : checks) {
    std::string state = c["state"].get<std::string>();
    // Needs "state" and "needs" to be texts on each entry, as read_checks leaves them. Each
    // blocked check gets the mark, but only those in state "cant" are counted, so the result can
    // be lower than the number of marks.
    if (checks::blocked_by_rendering(state, c["needs"].get<std::string>(), rendered)) {
      c["why"] = "render";
      blocked += state == "cant" ? 1 : 0;
    }
  }
  return blocked;
}

Json rendering_state(sql::Db& db, const Settings& s, std::int64_t rendered) {
  std::string text = s.text("render");
  if (text.empty()) text = "no";
  // Lowered so that the prefix tests below ignore case; a skip reason is therefore given in lower
  // case too.
  text = ascii_lower(text);
  // Counts rows in any state, while rendered counts only the successful ones. With 10 rows and 8
  // rendered, "failed" is 2.
  std::int64_t tried =
      has(db, "rendered") ? db.scalar("SELECT count(*) FROM rendered").as_int() : 0;
  bool skipped = text.rfind("skipped", 0) == 0;
  // Drops the seven letters of "skipped" and the one character after them: "skipped: no browser"
  // gives "no browser". The bare word, or the word with just its separator, gives an empty reason,
  // which reads the same as not skipped.
  std::string reason = skipped && text.size() > 8 ? strip(text.substr(8)) : "";
  return Json{{"on", rendered > 0},
              {"pages", rendered},
              {"tried", tried},
              {"failed", tried - rendered},
              {"stopped", text.rfind("stopped", 0) == 0},
              {"skipped", reason}};
}

void add_stopped(Json& d, const Settings& s) {
  std::string stopped = s.text("stopped");
  // A stop for any other reason leaves the record without this member.
  if (stopped.find(BY_USER) == std::string::npos) return;
  std::string stage = s.text("stopped_stage");
  // Reads the checks already in d, so they must be set before this call; otherwise they are
  // reported as not run.
  bool ran = d.contains("checks") && d["checks"].is_array() && !d["checks"].empty();
  d["stopped"] = Json{{"stage", stage.empty() ? "crawling" : stage},
                      {"said", stopped},
                      {"checks", !s.text("checks_stopped").empty() ? "not run"
                                 : ran                             ? "ran"
                                                                   : "not run"}};
}

namespace {

// The pages the rendering was to render, as the run list counts them ("1
// of 61" of a rendering a kill cut 3 s in, where its rows say 1 tried),
// and how a rendering that left pages ended: "ending" ("stalled",
// "skipped") and "left", the words every reader gives it.
void add_rendering_ending(Json& d, const Json& entry) {
  // Adds to the "rendering" member and never creates it, so rendering_state's result must be in d
  // first.
  if (!entry.is_object() || !d.contains("rendering") || !d["rendering"].is_object()) return;
  const Json render = entry.value("render", Json(nullptr));
  if (!render.is_object()) return;
  Json& r = d["rendering"];
  r["of"] = render.value("of", Json(0));
  // Without an ending, only "of" is added, and the record carries neither "ending" nor "left".
  if (const std::string ending = runs::rendering_ending(entry); !ending.empty()) {
    r["ending"] = ending;
    r["left"] = runs::rendering_left_words(entry);
  }
}

}  // namespace

void add_partial(Json& d, const fs::path& run) {
  Json entry;
  // Only a database error is taken to mean that there is no crawl to judge; other failures go on
  // to the caller. The return leaves d as it was, since nothing has been added yet.
  try {
    entry = runs::crawl_entry(run);
  } catch (const sql::DbError&) {
    // A store without the crawler's own tables (one another program wrote)
    // has no crawl to judge: its record says what it holds, nothing more.
    return;
  }
  Json cut = runs::partial_of(entry);
  // A null means the run was not cut short, and then the key is left out rather than set to null.
  if (!cut.is_null()) d["partial"] = std::move(cut);
  add_rendering_ending(d, entry);
  if (entry.is_object() && entry.contains("sources_failed"))
    d["sources_failed"] = entry["sources_failed"];
}

void each_stored_finding(sql::Db& db, bool evidence, const std::string& where,
                         const library::FoldVisitor& fn) {
  // The text of where is joined on as it stands, so it must be empty or start with a blank and its
  // own WHERE. Selecting NULL for unwanted evidence keeps the severity at position 3 and leaves
  // the evidence unread.
  std::string sql = std::string("SELECT check_id, url, ") + (evidence ? "evidence" : "NULL") +
                    ", severity FROM findings" + where + " ORDER BY check_id, url";
  // One row object serves the whole query and is refilled for each finding, so a visitor that
  // keeps a row must copy or move its values out.
  library::FoldRow row;
  db.each(sql, {}, [&](const sql::Row& r) {
    row.check_id = sql::json_of(r[0]);
    row.url = sql::json_of(r[1]);
    row.evidence = sql::json_of(r[2]);
    row.severity = sql::json_of(r[3]);
    fn(row);
    return true;
  });
}

void each_folded(sql::Db& db, bool evidence, const library::FoldVisitor& fn) {
  const Json& aliases = library::shared().aliases();
  std::string ids;
  for (const auto& [alias, primary] : aliases.items()) {
    std::string quoted = "'";
    // Doubles each single quote so that an id stays inside its SQL text: o'k becomes 'o''k'.
    for (char c : alias) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    ids += (ids.empty() ? "" : ",") + quoted + "'";
  }
  // Hands the fold two readers of the same table: one gives only the findings under alias ids, the
  // other gives them all in store order. With no aliases the first visits nothing and runs no
  // query.
  library::fold_findings(
      [&](const library::FoldVisitor& visit) {
        if (!ids.empty())
          each_stored_finding(db, evidence, " WHERE check_id IN (" + ids + ")", visit);
      },
      [&](const library::FoldVisitor& visit) { each_stored_finding(db, evidence, "", visit); }, fn);
}

}  // namespace zelto::pack
