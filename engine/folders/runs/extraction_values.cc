// The saved extractions' values a run holds: the names in the order the
// site's list gives them (the crawl's setting "extractions"), then any name
// only the table `extractions` has, each with its value per URL.
#include "core/json_parse.h"
#include "core/sqlite.h"
#include "runs.h"

namespace zelto::runs {

Json stored_extractions(const fs::path& run_dir) {
  sql::Db db(run_dir / "crawl.sqlite", {.read_only = true, .create = false});
  if (!db.has_table("extractions")) return nullptr;
  Json names = Json::array(), values = Json::object();
  auto kept = db.has_table("settings")
                  ? db.query_one("SELECT value FROM settings WHERE key = 'extractions'")
                  : std::nullopt;
  Json list = kept ? try_parse_json(kept->at(0).as_text()) : Json::array();
  if (list.is_array()) {
    for (const Json& e : list) {
      if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) continue;
      names.push_back(e["name"]);
      values[e["name"].get<std::string>()] = Json::object();
    }
  }
  db.each("SELECT name, url, value FROM extractions ORDER BY rowid", {}, [&](const sql::Row& row) {
    std::string name = row[0].as_text();
    if (!values.contains(name)) {
      names.push_back(name);
      values[name] = Json::object();
    }
    values[name][row[1].as_text()] = row[2].as_text();
    return true;
  });
  if (names.empty()) return nullptr;
  return Json{{"names", names}, {"values", values}};
}

}  // namespace zelto::runs
