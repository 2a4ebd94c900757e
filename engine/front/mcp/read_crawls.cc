// The read tools over whole crawls: the crawl list, one crawl's summary, its
// page templates and the catalogue of the checks that ran on it.
#include <algorithm>

#include "core/sqlite.h"
#include "core/sqlite_json.h"
#include "crawl_access.h"
#include "folders/check_library/check_library.h"
#include "folders/runs/run_files.h"
#include "folders/runs/runs.h"
#include "jobs.h"
#include "tools.h"

namespace zelto::mcp {

namespace {

bool folder_has(const fs::path& dir, const char* rel) {
  std::error_code ec;
  return fs::exists(dir / rel, ec);
}

std::int64_t count_rows(sql::Db& db, const std::string& table) {
  return db.scalar("SELECT count(*) FROM " + table).as_int();
}

std::string id_text(const Json& v) {
  return v.is_string() ? v.get<std::string>() : dumps(v);
}

double sort_time(const Json& st) {
  auto it = st.find("started_at");
  if (it == st.end() || it->is_null()) return 0;
  if (it->is_number()) return it->get<double>();
  std::string s = it->is_string() ? it->get<std::string>() : "";
  if (s.empty()) return 0;
  return std::stod(s);
}

Json crawl_row(const Context& ctx, const fs::path& dir, const std::string& name, sql::Db& db,
               const Json& st, const Json& led) {
  const Json entry = run_entry(dir);
  // Findings an earlier audit left (a resume whose checks did not end) are
  // not this crawl's checks, nor are the tickets built from them.
  const std::string earlier = runs::earlier_audit_words(entry);
  Json ran = Json::array();
  if (earlier.empty()) {
    if (has(db, "checks_run") && count_rows(db, "checks_run") > 0) ran.push_back("checks");
    if (has(db, "tickets") && count_rows(db, "tickets") > 0) ran.push_back("tickets");
  }
  if (folder_has(dir, "alerts/events.json")) ran.push_back("alerts");
  if (has(db, "rendered") && count_rows(db, "rendered") > 0) ran.push_back("render");
  Json row = head_from(name, st);
  if (!earlier.empty()) row["earlier_audit"] = "this crawl " + earlier_audit_note(entry);
  // The URLs fetched (or failed), and apart from them those still queued.
  row["urls"] = entry.is_object() ? entry.value("urls", Json(0)) : Json(runs::urls_fetched(db));
  row["left"] = entry.is_object() ? entry.value("left", Json(0)) : Json(nullptr);
  row["html_200"] = led.contains("html_200") ? led["html_200"] : Json();
  row["completeness"] = led.contains("completeness_score") ? led["completeness_score"] : Json();
  Json note = completeness_note(row["mode"].is_string() ? row["mode"].get<std::string>() : "", led);
  // A crawl that did not run to its end is not measured: its ledger's score
  // may say 1 of a crawl whose checks never ran.
  if (entry.is_object() && !runs::ran_to_end(entry) && !row["completeness"].is_null()) {
    row["completeness"] = nullptr;
    note = "no completeness score: this crawl " + entry.value("partial", std::string());
  }
  if (!note.is_null()) row["completeness_note"] = note;
  row["ran"] = ran;
  row["running"] = !job_of(ctx, name).is_null();
  // A rendering ended as stuck or skipped left pages judged on their raw
  // HTML: the crawl stays its site's crawl and the next one's base, but an
  // assistant is not told it is whole.
  row["whole"] =
      entry.is_object() && entry.value("whole", false) && runs::rendering_left_words(entry).empty();
  if (Json cut = partial_note(entry, st); !cut.is_null()) row["stopped_early"] = cut;
  if (const std::string gave = runs::gave_up_words(entry); !gave.empty())
    row["gave_up"] = "this crawl " + gave;
  // A running crawl's step as its job names it ("Data Sources").
  if (row["running"].get<bool>()) {
    Json phase = read_json(dir / "phase.json");
    if (phase.is_object() && phase.contains("text")) {
      row["step"] = phase.value("text", std::string());
      row["step_of"] =
          Json::array({phase.value("step", Json(nullptr)), phase.value("of", Json(nullptr))});
    }
  }
  row["_t"] = sort_time(st);
  return row;
}

// The crawl's counts as the window, the terminal command, the workbook and
// the report give them, beside the raw row count `findings`: an assistant
// quotes `flags`.
void add_counted(Json& answer, sql::Db& db, const Json& entry) {
  if (const char* why = uncounted_note(entry)) {
    answer["flags"] = nullptr;
    answer["figures_note"] = why;
    return;
  }
  if (!has(db, "checks_run")) return;
  const Json counts = library::crawl_counts(db);
  answer["flags"] = counts["flags"];
  answer["counts"] = counts;
  answer["figures_note"] = counted_note(entry);
}

}  // namespace

Json list_crawls(Context& ctx, const Json&) {
  std::error_code ec;
  std::vector<Json> rows;
  for (const std::string& name : crawl_folders(ctx)) {
    fs::path dir = ctx.runs / name;
    if (!fs::is_regular_file(dir / "crawl.sqlite", ec)) continue;
    try {
      auto db = open_crawl_db(dir / "crawl.sqlite");
      Json st = settings_map(*db);
      Json led = ledger(ctx, name);
      rows.push_back(crawl_row(ctx, dir, name, *db, st, led));
    } catch (const std::exception& e) {
      rows.push_back({{"crawl_id", name},
                      {"error", std::string("this crawl's database can't be read (") + e.what() +
                                    "); the other crawls are listed"},
                      {"_t", 0.0}});
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
    double ta = a["_t"].get<double>(), tb = b["_t"].get<double>();
    if (ta != tb) return ta < tb;
    return a["crawl_id"].get<std::string>() < b["crawl_id"].get<std::string>();
  });
  Json out = Json::array();
  for (Json& r : rows) {
    r.erase("_t");
    out.push_back(std::move(r));
  }
  return out;
}

Json crawl_summary(Context& ctx, const Json& a) {
  auto db = db_of(ctx, a["crawl_id"]);
  const std::string id = a["crawl_id"].get<std::string>();
  Json led = ledger(ctx, a["crawl_id"]);
  Json st = settings_map(*db);
  Json answer = head_from(id, st);
  Json copy = Json::object();
  for (auto it = led.begin(); it != led.end(); ++it) {
    if (it.key() != "sitemap_only" && it.key() != "crawl_only") copy[it.key()] = it.value();
  }
  answer["ledger"] = copy;
  std::string mode =
      st.contains("mode") && st["mode"].is_string() ? st["mode"].get<std::string>() : "full";
  Json note = completeness_note(mode, led);
  if (!note.is_null()) answer["completeness_note"] = note;
  const Json entry = run_entry(crawl_dir(ctx, a["crawl_id"]));
  if (Json cut = partial_note(entry, st); !cut.is_null()) answer["stopped_early"] = cut;
  if (const std::string gave = runs::gave_up_words(entry); !gave.empty())
    answer["gave_up"] = "this crawl " + gave + ": say so beside the figures of that step";
  auto list_size = [&](const char* key) -> std::size_t {
    return led.contains(key) && led[key].is_array() ? led[key].size() : 0;
  };
  answer["sitemap_only_count"] = list_size("sitemap_only");
  answer["crawl_only_count"] = list_size("crawl_only");
  if (has(*db, "findings")) {
    answer["findings"] = db->scalar("SELECT count(*) FROM findings").as_int();
  }
  if (has(*db, "findings") || uncounted_note(entry)) add_counted(answer, *db, entry);
  if (has(*db, "tickets")) {
    answer["tickets_open"] = db->scalar("SELECT count(*) FROM tickets WHERE state='open'").as_int();
  }
  fs::path events = crawl_dir(ctx, a["crawl_id"]) / "alerts" / "events.json";
  std::error_code ec;
  if (fs::exists(events, ec)) {
    Json list = read_json(events);
    answer["alert_events"] = list.is_array() ? list.size() : 0;
  }
  return answer;
}

Json templates(Context& ctx, const Json& a) {
  auto db = db_of(ctx, a["crawl_id"]);
  Json answer = head(a["crawl_id"].get<std::string>(), *db);
  if (!has(*db, "templates")) {
    throw ToolError("no templates on this crawl yet: run the tickets module on it");
  }
  Json list = Json::array();
  for (const sql::Row& r :
       db->query("SELECT name, skeleton_hash, pages, example FROM templates ORDER BY pages DESC")) {
    list.push_back({{"name", sql::json_of(r[0])},
                    {"skeleton_hash", sql::json_of(r[1])},
                    {"pages", sql::json_of(r[2])},
                    {"example", sql::json_of(r[3])}});
  }
  // Each group's readable name ("label"), as page and tickets name it.
  Json named = Json::object();
  for (const auto& [key, label] : runs::template_labels(crawl_dir(ctx, a["crawl_id"])))
    named[key] = Json{{"label", label}};
  runs::name_templates(list, named);
  answer["templates"] = list;
  return answer;
}

namespace {

// The crawl the catalogue reads when none is named: of the site checked
// last, the crawl its name reads (the terminal's rule, folders/runs): its
// newest crawl of the whole site that ended whole. `passed_over` says which
// newer checked crawl was not read, and why.
Json checked_crawl(const Context& ctx, Json& passed_over) {
  std::vector<Json> checked;
  for (const Json& site : runs::sites(ctx.runs)) {
    for (const Json& c : site["crawls"]) {
      if (c.value("checks_ran", false)) checked.push_back(c);
    }
  }
  if (checked.empty()) throw ToolError("no crawl has checks yet");
  std::stable_sort(checked.begin(), checked.end(), [](const Json& x, const Json& y) {
    return x.value("started_at", 0.0) > y.value("started_at", 0.0);
  });
  const std::string host = checked.front().value("host", std::string());
  Json picked = runs::pick_crawl(Json(checked), host);
  if (picked.is_null()) picked = checked.front();
  std::string said;
  for (const Json& c : checked) {
    if (c["run"] == picked["run"]) break;
    if (c.value("host", std::string()) != host) continue;
    const std::string why = runs::not_whole_words(c);
    said += std::string(said.empty() ? "" : "; ") + "the newer crawl " +
            c.value("run", std::string()) + " " +
            (why.empty() ? "covers only part of the site" : why);
  }
  if (!said.empty()) passed_over = said + ": this is the site's newest crawl that ended whole";
  return picked;
}

}  // namespace

Json checks_catalogue(Context& ctx, const Json& a) {
  Json crawl_id = a["crawl_id"];
  Json passed_over;
  if (!given(crawl_id)) {
    const Json picked = checked_crawl(ctx, passed_over);
    crawl_id = picked["run"];
  }
  auto db = db_of(ctx, crawl_id);
  Json answer = head(crawl_id.get<std::string>(), *db);
  if (!passed_over.is_null()) answer["passed_over"] = passed_over;
  note_partial(answer, crawl_dir(ctx, crawl_id), *db);
  std::vector<Json> records;
  // A crawl whose checks never began has no table of them: said below as
  // a crawl with no checks.
  const std::vector<sql::Row> rows =
      db->has_table("checks_run")
          ? db->query(
                "SELECT check_id, title, acceptance, source, needs, pages_judged, "
                "pages_not_checkable, findings FROM checks_run ORDER BY check_id")
          : std::vector<sql::Row>();
  for (const sql::Row& r : rows) {
    records.push_back({{"check_id", sql::json_of(r[0])},
                       {"title", sql::json_of(r[1])},
                       {"acceptance", cap(r[2])},
                       {"source", sql::json_of(r[3])},
                       {"needs", sql::json_of(r[4])},
                       {"pages_judged", sql::json_of(r[5])},
                       {"pages_not_checkable", sql::json_of(r[6])},
                       {"findings", sql::json_of(r[7])}});
  }
  db.reset();
  if (records.empty()) {
    const Json entry = run_entry(crawl_dir(ctx, crawl_id));
    const std::string words = entry.is_object() ? entry.value("partial", std::string()) : "";
    throw ToolError("no checks ran on the crawl " + crawl_id.get<std::string>() +
                    (words.empty() ? std::string() : " (it " + words + ")") +
                    ", so it has no checks to list: run its checks again in the Zelto app, or "
                    "crawl the site again");
  }
  answer["implemented"] = records.size();
  Json checks = Json::array();
  if (given(a["check_id"])) {
    for (const Json& r : records) {
      if (r["check_id"] == a["check_id"]) checks.push_back(r);
    }
    if (checks.empty()) {
      throw ToolError("no check " + a["check_id"].get<std::string>() + " on this crawl");
    }
    answer["checks"] = checks;
    return answer;
  }
  if (a["flagged_only"].get<bool>()) {
    std::vector<Json> flagged;
    for (const Json& r : records) {
      const Json& n = r["findings"];
      if (!n.is_null() && !(n.is_number() && n.get<double>() == 0)) flagged.push_back(r);
    }
    std::stable_sort(flagged.begin(), flagged.end(), [](const Json& x, const Json& y) {
      double nx = x["findings"].is_number() ? x["findings"].get<double>() : 0;
      double ny = y["findings"].is_number() ? y["findings"].get<double>() : 0;
      if (nx != ny) return nx > ny;
      return id_text(x["check_id"]) < id_text(y["check_id"]);
    });
    for (Json& r : flagged) checks.push_back(std::move(r));
    answer["checks"] = checks;
    answer["flagged"] = checks.size();
    return answer;
  }
  for (const Json& r : records) {
    checks.push_back({{"check_id", r["check_id"]},
                      {"title", r["title"]},
                      {"source", r["source"]},
                      {"findings", r["findings"]}});
  }
  answer["checks"] = checks;
  return answer;
}

}  // namespace zelto::mcp
