// Reading and writing crawl-settings.json. Every write goes through a
// temporary file renamed over the old one, under an advisory lock, so a
// reader sees the old document or the new one and writers never overlap.
#include <signal.h>

#include <cerrno>
#include <system_error>

#include "core/errors.h"
#include "core/files.h"
#include "core/site.h"
#include "core/text.h"
#include "folders/paths/paths.h"
#include "json_values.h"
#include "settings.h"

namespace zelto::settings {

namespace {

constexpr std::string_view kFileName = "crawl-settings.json";
constexpr std::string_view kMembers[] = {"exclude", "defaults", "properties"};

fs::path lock_path(const fs::path& data) {
  return fs::path(path(data).string() + ".lock");
}

void make_folder(const fs::path& data) {
  std::error_code error;
  fs::create_directories(data, error);
  if (error) {
    throw FileError("Could not create the data folder \"" + data.string() +
                    "\": " + error.message() + "; check that its parent folder is writable.");
  }
}

// Rewrites the older level spelling "Must fix" as "Must Fix" in the check
// switches of one level (the defaults or one property).
void rewrite_levels(Json& level, const fs::path& file, const std::string& where) {
  if (!level.is_object()) return;
  const Json& checks = member(level, "checks");
  if (!truthy(checks)) return;
  if (!checks.is_object()) {
    throw Error("The check switches of " + where + " in " + file.string() +
                " are not an object; correct \"checks\" in that file or remove it.");
  }
  Json& levels = level["checks"];
  if (!member(levels, "level").is_object()) return;
  for (auto& [check, value] : levels["level"].items()) {
    if (value == "Must fix") value = "Must Fix";
  }
}

// The properties under their property_name, in the order each site first
// appears; a setting written under two spellings keeps the later entry's
// value. An entry that is not an object is kept as it is for validation to
// name.
Json merged_properties(const Json& properties) {
  Json out = Json::object();
  for (const auto& [host, settings] : properties.items()) {
    Json& kept = out[property_name(host)];
    if (!settings.is_object() || !(kept.is_null() || kept.is_object())) {
      kept = settings;
      continue;
    }
    if (kept.is_null()) kept = Json::object();
    for (const auto& [key, value] : settings.items()) kept[key] = value;
  }
  return out;
}

// The document with exactly the four members in order, version VERSION.
Json normal_form(const Json& d) {
  Json out = empty();
  for (std::string_view name : kMembers) {
    auto it = d.find(std::string(name));
    if (it != d.end()) out[std::string(name)] = *it;
  }
  return out;
}

// Removes temporary files that writers killed mid-write left beside the
// settings file ("crawl-settings.json.<pid>.<n>.tmp" of a process that is
// gone). Called with the lock held.
void remove_leftovers(const fs::path& data) {
  const std::string lead = std::string(kFileName) + ".";
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(data, error)) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with(lead) || !name.ends_with(".tmp")) continue;
    std::string rest = name.substr(lead.size());
    std::size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos) continue;
    std::string pid_text = rest.substr(0, dot);
    if (pid_text.find_first_not_of("0123456789") != std::string::npos || pid_text.size() > 9) {
      continue;
    }
    pid_t pid = static_cast<pid_t>(std::stol(pid_text));
    if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) fs::remove(entry.path(), error);
  }
}

// Validates and writes; the caller holds the lock.
Json write_checked(const fs::path& data, const Json& d) {
  std::vector<std::string> problems = known_key_problems(d);
  if (!problems.empty()) throw ProblemsError(std::move(problems));
  for (std::string_view name : kMembers) {
    if (!d.contains(std::string(name))) {
      throw Error("The crawl settings document has no \"" + std::string(name) +
                  "\" member, so it was not saved; load the settings, change them and save "
                  "that document.");
    }
  }
  Json out = normal_form(d);
  write_atomic(path(data), dumps(out, {.indent = 2, .ensure_ascii = false}));
  remove_leftovers(data);
  return out;
}

}  // namespace

ProblemsError::ProblemsError(std::vector<std::string> problems)
    : Error(join(problems, "; ")), problems_(std::move(problems)) {}

fs::path path(const fs::path& data) {
  return data / kFileName;
}

std::string property_name(std::string_view host) {
  return address_of(host);
}

fs::path data_folder() {
  return paths::data_dir();
}

Json empty() {
  return Json{{"version", VERSION},
              {"exclude", Json::array()},
              {"defaults", Json::object()},
              {"properties", Json::object()}};
}

Json load(const fs::path& data) {
  const fs::path file = path(data);
  std::string text;
  if (!try_read_file(file, text)) return empty();
  if (!is_valid_utf8(text)) {
    throw ParseError("The crawl settings file " + file.string() +
                     " is not UTF-8 text; restore it from a backup or remove it.");
  }
  Json parsed;
  try {
    parsed = loads(text);
  } catch (const ParseError& e) {
    throw ParseError("The crawl settings file " + file.string() +
                     " is not valid JSON: " + e.what());
  }
  if (!parsed.is_object()) throw Error(file.string() + " is not a JSON object");
  Json d = normal_form(parsed);
  if (!d["properties"].is_object()) {
    throw Error("The member \"properties\" of " + file.string() +
                " is not an object of hosts; correct it or remove the file.");
  }
  d["properties"] = merged_properties(d["properties"]);
  rewrite_levels(d["defaults"], file, "the defaults");
  for (auto& [host, settings] : d["properties"].items()) {
    rewrite_levels(settings, file, "\"" + host + "\"");
  }
  return d;
}

void save(const fs::path& data, const Json& d) {
  std::vector<std::string> problems = known_key_problems(d);
  if (!problems.empty()) throw ProblemsError(std::move(problems));
  make_folder(data);
  FileLock lock(lock_path(data));
  write_checked(data, d);
}

Json update(const fs::path& data, const std::function<void(Json& d)>& change) {
  make_folder(data);
  FileLock lock(lock_path(data));
  Json d = load(data);
  change(d);
  return write_checked(data, d);
}

}  // namespace zelto::settings
