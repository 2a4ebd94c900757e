// read_store: the report's record read from the store on one read-only
// connection, as the run pack makes those members, and its pages streamed
// from the store on a connection of their own.
#include "store.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "core/sqlite_json.h"
#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "folders/check_library/check_library.h"
#include "folders/runs/runs.h"
#include "gsc_clicks.h"
#include "outputs/pack/pack.h"
#include "report.h"

namespace zelto::report {

namespace {

namespace fs = std::filesystem;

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

std::string fetched_on(const pack::Settings& s) {
  if (s.text("mode") != "import")
    return pack::date_text(pack::stored_number(s.text("started_at"), "start time"));
  std::string when = s.text("export_date");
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

// The pages of the store, each read into a row the visitor sees alone, its
// page group by its readable name (`labels`, the run's template labels).
PageSource stored_pages(const fs::path& file, std::set<std::string> names,
                        std::map<std::string, std::string> labels) {
  return [file, names = std::move(names), labels = std::move(labels)](const PageVisitor& fn) {
    sql::Db db(file, reading());
    GscClicks gsc(db);
    Json cell[6], clicks;
    db.each(page_sql(db, !names.empty()), {}, [&](const sql::Row& r) {
      for (int i = URL; i <= GROUP; ++i) cell[i] = sql::json_of(r[i]);
      if (!cell[URL].is_string()) {
        throw Error(
            "The run pack has a page without its \"url\" text, so no report can be made; pack "
            "the run again.");
      }
      bool rendered = is_set(&cell[RENDER_NEED]);
      bool grouped = cell[GROUP].is_string() && names.count(cell[GROUP].get<std::string>());
      if (grouped) cell[GROUP] = runs::template_label(labels, cell[GROUP].get<std::string>());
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
  pack::Settings s = pack::read_settings(db);
  Json d = Json::object();
  d["site"] = s.present("start") ? Json(s.text("start")) : Json(nullptr);
  d["mode"] = s.text("mode", "full");
  d["fetched_on"] = fetched_on(s);
  d["ledger"] = pack::read_ledger(run);
  std::int64_t rendered = pack::rendered_count(db);
  if (pack::has(db, "findings")) {
    d["checks"] = pack::read_checks(db);
    pack::mark_render_blocked(d["checks"], rendered);
    d["findings"] = nullptr;  // read by each_finding
    library::fold_checks_apart(
        d, [&](const library::FoldVisitor& visit) { pack::each_folded(db, false, visit); });
  }
  d["rendering"] = pack::rendering_state(db, s, rendered);
  d["counts"] = library::crawl_counts(db);
  if (pack::has(db, "checks_run")) d["counted"] = library::counted_checks(db);
  pack::add_stopped(d, s);
  pack::add_partial(d, run);
  for (const auto& [key, name] : SIDE_FILES) {
    fs::path p = run / name;
    if (fs::exists(p)) d[std::string(key)] = pack::read_run_file(p);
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
  StoreRecord out{frame(db, run), stored_pages(file, group_names(db), runs::template_labels(run))};
  return out;
}

}  // namespace zelto::report
