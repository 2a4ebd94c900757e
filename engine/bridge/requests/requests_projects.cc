// "projects get|put": the window's projects record (portfolios, pins, the
// user's order, recent properties and competitors), kept whole as
// _projects.json in the runs folder. "put" takes the whole record on
// standard input and answers it as stored. Writes replace the file
// atomically under its lock, so a reader sees one whole record, never a torn
// or empty file, however many writers there are.
#include <array>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"

namespace zelto::bridge {
namespace fs = std::filesystem;

namespace {

constexpr const char* PROJECTS_FILE = "_projects.json";
constexpr std::size_t RECENT_MAX = 10;
constexpr std::array<const char*, 4> HOST_LISTS = {"recent", "pinned", "order", "folders"};
constexpr std::array<const char*, 2> HOST_MAPS = {"competitors", "competitors2"};

Json empty_record() {
  return {{"folders", Json::array()},      {"recent", Json::array()},
          {"pinned", Json::array()},       {"order", Json::array()},
          {"competitors", Json::object()}, {"competitors2", Json::object()}};
}

void need(bool ok, const std::string& sentence) {
  if (!ok) throw Error(sentence + " The projects record was not changed.");
}

void check_hosts(const Json& list, const std::string& where) {
  need(list.is_array(), "\"" + where + "\" must be a list of hosts.");
  for (const Json& h : list) need(h.is_string(), "\"" + where + "\" must hold only host names.");
}

// The record as the window may store it; throws a sentence for anything
// else. Members the window adds later pass through untouched.
Json checked(Json r) {
  need(r.is_object(), "The projects record must be one JSON object.");
  Json base = empty_record();
  for (auto it = base.begin(); it != base.end(); ++it) {
    if (!r.contains(it.key()) || r[it.key()].is_null()) r[it.key()] = it.value();
  }
  for (const char* key : HOST_LISTS) {
    if (std::string(key) != "folders") check_hosts(r[key], key);
  }
  need(r["folders"].is_array(), "\"folders\" must be a list of portfolios.");
  for (const Json& f : r["folders"]) {
    need(f.is_object() && f.contains("id") && f["id"].is_string() && f.contains("name") &&
             f["name"].is_string(),
         "Every portfolio needs a text id and a text name.");
    if (f.contains("sites")) check_hosts(f["sites"], "sites of " + f["id"].get<std::string>());
  }
  for (const char* key : HOST_MAPS) {
    need(r[key].is_object(), "\"" + std::string(key) + "\" must map hosts to their competitors.");
  }
  if (r["recent"].size() > RECENT_MAX) {
    Json kept = Json::array();
    for (std::size_t i = 0; i < RECENT_MAX; ++i) kept.push_back(r["recent"][i]);
    r["recent"] = kept;
  }
  return r;
}

Json read_record(const fs::path& file) {
  std::string text;
  if (!try_read_file(file, text)) return empty_record();
  Json r = try_parse_json(text);
  if (!r.is_object()) {
    throw Error("The projects record " + file.string() +
                " is not a JSON object; move it aside and the window starts a new one.");
  }
  return checked(std::move(r));
}

}  // namespace

std::string answer_projects(const Words& args, const std::string& input) {
  std::string action = action_of("projects", args, {"get", "put"});
  fs::path runs = engine_folders().runs;
  fs::path file = runs / PROJECTS_FILE;
  if (action == "get") return dumps(read_record(file));
  Json given = try_parse_json(input);
  Json record = checked(std::move(given));
  std::error_code ec;
  fs::create_directories(runs, ec);
  FileLock lock(runs / (std::string(PROJECTS_FILE) + ".lock"));
  write_atomic(file, dumps(record) + "\n");
  return dumps(record);
}

}  // namespace zelto::bridge
