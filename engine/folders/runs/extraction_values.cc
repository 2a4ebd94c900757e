// The saved extractions' values a run holds: the names in the order the
// site's list gives them (the crawl's setting "extractions"), then any name
// only the table `extractions` has, each with its value per URL.
//
// Each name's values are kept by URL through an index (keyed.h): a value
// per page of a 100,000-page crawl costs 100,000 lookups, where an ordered
// JSON object looks each URL up from its first member (minutes).
#include <unordered_map>
#include <vector>

#include "core/json_parse.h"
#include "core/name_hash.h"
#include "core/sqlite.h"
#include "keyed.h"
#include "runs.h"

namespace zelto::runs {

namespace {

// Each name's values by URL, the names in the order they first came.
class ValuesByName {
 public:
  bool has(const std::string& name) const { return place_.contains(name); }
  // The values of name, none when it is new.
  Keyed& of(const std::string& name) {
    auto [it, fresh] = place_.try_emplace(name, order_.size());
    if (fresh) order_.emplace_back(name, Keyed());
    return order_[it->second].second;
  }
  Json object() && {
    Json out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    for (auto& [name, values] : order_) members.emplace_back(name, std::move(values).object());
    return out;
  }

 private:
  std::vector<std::pair<std::string, Keyed>> order_;
  NameMap<std::size_t> place_;
};

}  // namespace

Json stored_extractions(const fs::path& run_dir) {
  sql::Db db(run_dir / "crawl.sqlite", {.read_only = true, .create = false});
  if (!db.has_table("extractions")) return nullptr;
  Json names = Json::array();
  ValuesByName values;
  auto kept = db.has_table("settings")
                  ? db.query_one("SELECT value FROM settings WHERE key = 'extractions'")
                  : std::nullopt;
  Json list = kept ? try_parse_json(kept->at(0).as_text()) : Json::array();
  if (list.is_array()) {
    for (const Json& e : list) {
      if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) continue;
      // A name the list repeats is named twice and holds its values once.
      names.push_back(e["name"]);
      values.of(e["name"].get<std::string>());
    }
  }
  db.each("SELECT name, url, value FROM extractions ORDER BY rowid", {}, [&](const sql::Row& row) {
    std::string name = row[0].as_text();
    if (!values.has(name)) names.push_back(name);
    values.of(name).at(row[1].as_text()) = row[2].as_text();
    return true;
  });
  if (names.empty()) return nullptr;
  return Json{{"names", names}, {"values", std::move(values).object()}};
}

}  // namespace zelto::runs
