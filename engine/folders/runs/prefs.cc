// The page's preference store: the latest snapshot of its "zelto" settings
// in prefs.json of the data folder, and one backup per program version in
// prefs-backups/, newest first, so a settings change that went wrong after
// an update can be undone. A damaged prefs.json is kept beside it, never
// written over, and the answer says so.
#include <algorithm>

#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json_parse.h"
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

bool sound(const Json& stored) {
  return stored.is_object() && stored.contains("prefs") && stored["prefs"].is_object();
}

// A prefs.json that is there but cannot be read as preferences is moved
// aside (prefs.json.damaged, or .damaged-2, -3… when one is kept already)
// before anything writes over it; answers the sentence that says so, or ""
// when the file is sound or missing.
std::string keep_damaged(const fs::path& data) {
  const fs::path file = data / PREFS_FILE;
  std::string text;
  if (!try_read_file(file, text)) return "";
  if (sound(try_parse_json(text))) return "";
  fs::path kept = data / (std::string(PREFS_FILE) + ".damaged");
  for (int n = 2; fs::exists(kept); ++n)
    kept = data / (std::string(PREFS_FILE) + ".damaged-" + std::to_string(n));
  std::error_code ec;
  fs::rename(file, kept, ec);
  if (ec) {
    throw Error("The preferences file " + file.string() +
                " is damaged and could not be moved aside (" + ec.message() +
                "), so the preferences were not touched; move it away yourself.");
  }
  return "The preferences file " + file.string() + " was damaged, so Zelto kept it as " +
         kept.string() + " and starts again from the preferences this window holds.";
}

}  // namespace

Json prefs_get(const fs::path& data) {
  const std::string damaged = keep_damaged(data);
  Json stored = read_json_file(data / PREFS_FILE);
  Json prefs = sound(stored) ? stored["prefs"] : Json::object();
  Json out{{"prefs", prefs},
           {"version", stored.is_object() ? stored.value("version", std::string()) : ""},
           {"backups", backups(data)}};
  if (!damaged.empty()) out["damaged"] = damaged;
  return out;
}

Json prefs_put(const fs::path& data, const std::string& input) {
  Json given = try_parse_json(input);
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
  const std::string damaged = keep_damaged(data);
  fs::create_directories(data / BACKUPS);
  write_atomic(data / BACKUPS / (backup_name(version) + ".json"), text);
  write_atomic(data / PREFS_FILE, text);
  Json out{{"ok", true}, {"version", version}};
  if (!damaged.empty()) out["damaged"] = damaged;
  return out;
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
