// The check switches of a crawl, and the check tree of a run.
#include "core/sqlite.h"
#include "driver.h"
#include "folders/check_library/check_library.h"

namespace zelto::checks {

namespace {

// Old category names and the names in use now, so that switches stored under an old name still
// take effect.
const std::vector<std::pair<std::string, std::string>> kRenames = {
    {"Structured data", "Structured Data"},
    {"AI search", "AI Search"},
    {"Log files", "Log Files"},
    {"Hreflang", "International"},
    {"Search Console", "Search Traffic"},
    {"Visitor Experience", "Visitor Behavior"}};

// The stored words and the levels they stand for; both spellings of the first give "fail".
const std::vector<std::pair<std::string, std::string>> kLevels = {
    {"Must Fix", "fail"}, {"Must fix", "fail"}, {"Review", "review"}};

// A missing database, a failed query, text that does not parse and JSON that is not an object all
// end as an empty object, which means no switches.
Json stored_switches(const std::filesystem::path& run) {
  try {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(run / "crawl.sqlite", ec)) return Json::object();
    sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
    auto v = db.scalar("SELECT value FROM settings WHERE key='check_switches'");
    std::string text = v.is_null() ? "{}" : v.as_text();
    if (text.empty()) return Json::object();
    Json j = loads(text);
    return j.is_object() ? j : Json::object();
  } catch (const std::exception&) {
    return Json::object();
  }
}

}  // namespace

std::string current_category(const std::string& name) {
  for (const auto& [old, now] : kRenames) {
    if (name == old) return now;
  }
  return name;
}

// Renames come first, because the result is compared with current category names; ids that match
// no old name pass through unchanged. An alias is then left out along with its primary check, so
// switching off the primary is enough.
std::set<std::string> left_out(const Switches& s) {
  std::set<std::string> out;
  for (const auto& name : s.off) out.insert(current_category(name));
  for (const auto& [alias, primary] : library::shared().aliases().items()) {
    if (primary.is_string() && out.count(primary.get<std::string>())) out.insert(alias);
  }
  return out;
}

// Entries of the wrong type are passed over one by one, so one bad value does not lose the others.
// Names in off stay as stored here; left_out translates them.
Switches switches(const std::filesystem::path& run) {
  Switches out;
  Json s = stored_switches(run);
  if (s.contains("off") && s["off"].is_array()) {
    for (const auto& v : s["off"]) {
      if (v.is_string()) out.off.insert(v.get<std::string>());
    }
  }
  if (s.contains("level") && s["level"].is_object()) {
    for (const auto& [id, word] : s["level"].items()) {
      if (!word.is_string()) continue;
      // A word that is not in kLevels adds no entry for its check.
      for (const auto& [w, level] : kLevels) {
        if (word.get<std::string>() == w) out.level.emplace_back(id, level);
      }
    }
  }
  return out;
}

// Builds category, then group, then number of checks: two kept checks of group "G" in category "C"
// give {"C": {"G": 2}}. Here off is matched against ids and categories, skip against categories
// and groups.
Json check_tree(const std::vector<std::pair<std::string, std::string>>& check_groups,
                const std::set<std::string>& skip, const std::set<std::string>& off) {
  const Json& lib = library::shared().lib();
  Json checks =
      lib.contains("checks") && lib["checks"].is_object() ? lib["checks"] : Json::object();
  Json tree = Json::object();
  for (const auto& [id, group] : check_groups) {
    // The library must hold a set value for the id; other ids are dropped without an error.
    if (!checks.contains(id) || !library::is_set(checks[id]) || off.count(id)) continue;
    const Json& entry = checks[id];
    // An entry with no category, an empty one or one that is not a string is counted under
    // library::OTHER.
    std::string category = entry.is_object() && entry.contains("category") &&
                                   entry["category"].is_string() &&
                                   !entry["category"].get<std::string>().empty()
                               ? entry["category"].get<std::string>()
                               : std::string(library::OTHER);
    if (skip.count(category) || skip.count(group) || off.count(category)) continue;
    // Categories and groups are created only once a check is kept, so the tree has no empty
    // branches.
    if (!tree.contains(category)) tree[category] = Json::object();
    Json& groups = tree[category];
    if (!groups.contains(group)) groups[group] = 0;
    groups[group] = groups[group].get<int>() + 1;
  }
  return tree;
}

}  // namespace zelto::checks
