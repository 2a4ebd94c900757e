// The page's preference store: the latest snapshot of its "zelto" settings
// in prefs.json of the data folder, and one backup per program version in
// prefs-backups/, newest first, so a settings change that went wrong after
// an update can be undone.
#include <algorithm>

#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/safe_name.h"
#include "run_files.h"
#include "runs.h"

namespace zelto::runs {

namespace {

constexpr const char* PREFS_FILE = "prefs.json";
constexpr const char* BACKUPS = "prefs-backups";

// A version as a backup name: letters, digits, ".", "-", "_" kept.
std::string backup_name(const std::string& version) {
  std::string name;
  for (char c : version) {
    bool keep = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    name += keep ? c : '_';
  }
  if (name.empty() || name.starts_with(".")) name = "unknown" + name;
  return name;
}

Json backups(const fs::path& data) {
  std::vector<Json> list;
  std::error_code ec;
  for (auto it = fs::directory_iterator(data / BACKUPS, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->path().extension() != ".json") continue;
    Json b = read_json_file(it->path());
    if (!b.is_object()) continue;
    list.push_back(Json{{"name", it->path().stem().string()},
                        {"version", b.value("version", std::string())},
                        {"saved", b.value("saved", 0.0)}});
  }
  std::sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
    return a["saved"].get<double>() > b["saved"].get<double>();
  });
  return Json(list);
}

}  // namespace

Json prefs_get(const fs::path& data) {
  Json stored = read_json_file(data / PREFS_FILE);
  Json prefs = stored.is_object() && stored.contains("prefs") ? stored["prefs"] : Json::object();
  return Json{{"prefs", prefs},
              {"version", stored.is_object() ? stored.value("version", std::string()) : ""},
              {"backups", backups(data)}};
}

Json prefs_put(const fs::path& data, const std::string& input) {
  Json given = Json::parse(input, nullptr, false);
  if (given.is_discarded() || !given.is_object() || !given.contains("prefs") ||
      !given["prefs"].is_object()) {
    throw Error(
        "The preferences were not saved: the input must be a JSON object with \"prefs\", an "
        "object of setting names and texts.");
  }
  for (const auto& [key, value] : given["prefs"].items()) {
    if (!value.is_string()) {
      throw Error("The preferences were not saved: the setting \"" + key + "\" is not a text.");
    }
  }
  std::string version = given.contains("version") && given["version"].is_string()
                            ? given["version"].get<std::string>()
                            : "";
  Json record{{"version", version}, {"saved", now()}, {"prefs", given["prefs"]}};
  std::string text = dumps(record, {.indent = 1, .ensure_ascii = false});
  fs::create_directories(data / BACKUPS);
  write_atomic(data / BACKUPS / (backup_name(version) + ".json"), text);
  write_atomic(data / PREFS_FILE, text);
  return Json{{"ok", true}, {"version", version}};
}

Json prefs_restore(const fs::path& data, const std::string& name) {
  if (!is_safe_component(name) || name.starts_with(".")) {
    throw Error("\"" + name +
                "\" is not the name of a preference backup; choose one from the list.");
  }
  Json backup = read_json_file(data / BACKUPS / (name + ".json"));
  if (!backup.is_object() || !backup.contains("prefs") || !backup["prefs"].is_object()) {
    throw Error("The preference backup \"" + name +
                "\" is missing or damaged; choose another one from the list.");
  }
  Json record{{"version", backup.value("version", std::string())},
              {"saved", now()},
              {"prefs", backup["prefs"]}};
  write_atomic(data / PREFS_FILE, dumps(record, {.indent = 1, .ensure_ascii = false}));
  return Json{
      {"prefs", backup["prefs"]}, {"version", record["version"]}, {"backups", backups(data)}};
}

}  // namespace zelto::runs
