// "projects get|put": the window's projects record (portfolios, pins, the
// user's order, recent properties and competitors), kept whole as
// _projects.json in the runs folder. "put" takes the whole record on
// standard input and answers it as stored. Writes replace the file
// atomically under its lock, so a reader sees one whole record, never a torn
// or empty file, however many writers there are.
#include <algorithm>
#include <array>
#include <string_view>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/text.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"

namespace zelto::bridge {
namespace fs = std::filesystem;

namespace {

constexpr const char* PROJECTS_FILE = "_projects.json";
constexpr std::size_t RECENT_MAX = 10;
constexpr std::array<const char*, 4> HOST_LISTS = {"recent", "pinned", "order", "folders"};
constexpr std::array<const char*, 2> HOST_MAPS = {"competitors", "competitors2"};
// The members a record and each of its portfolios may hold, in the order a
// refusal names them.
constexpr std::array<std::string_view, 6> RECORD_MEMBERS = {
    "folders", "recent", "pinned", "order", "competitors", "competitors2"};
constexpr std::array<std::string_view, 7> PORTFOLIO_MEMBERS = {"id",     "name", "color", "sites",
                                                               "parent", "logo", "rivals"};

Json empty_record() {
  return {{"folders", Json::array()},      {"recent", Json::array()},
          {"pinned", Json::array()},       {"order", Json::array()},
          {"competitors", Json::object()}, {"competitors2", Json::object()}};
}

// A record that is not as the window stores it: the sentence says what is
// wrong; put and get each say what follows.
class RecordProblem : public Error {
 public:
  using Error::Error;
};

void need(bool ok, const std::string& sentence) {
  if (!ok) throw RecordProblem(sentence);
}

void check_hosts(const Json& list, const std::string& where) {
  need(list.is_array(), "\"" + where + "\" must be a list of hosts.");
  for (const Json& h : list) need(h.is_string(), "\"" + where + "\" must hold only host names.");
}

// Each competitor list a list of hosts, and each further-competitors entry
// an object of two such lists.
void check_competitors(const Json& r) {
  for (const auto& [host, list] : r["competitors"].items())
    check_hosts(list, "competitors of " + cut_code_points(host, 80));
  for (const auto& [host, entry] : r["competitors2"].items()) {
    const std::string where = "further competitors of " + cut_code_points(host, 80);
    need(entry.is_object(), "\"" + where + "\" must hold the lists secondary and off.");
    for (const char* list : {"secondary", "off"}) {
      if (entry.contains(list) && !entry[list].is_null())
        check_hosts(entry[list], std::string(list) + " of " + where);
    }
  }
}

template <std::size_t N>
bool known(const std::array<std::string_view, N>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "a, b and c".
template <std::size_t N>
std::string listed(const std::array<std::string_view, N>& names) {
  std::string out;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) out += i + 1 == N ? " and " : ", ";
    out += names[i];
  }
  return out;
}

// What to do with a member no record holds: refuse the whole put, or, for a
// file written before such members were refused, leave it out of the
// answer (nothing reads it).
enum class Unknown { refuse, leave_out };

template <std::size_t N>
void keep_known(Json& object, const std::array<std::string_view, N>& names, Unknown unknown,
                const std::string& whose, const std::string& holder) {
  for (auto it = object.begin(); it != object.end();) {
    if (known(names, it.key())) {
      ++it;
      continue;
    }
    need(unknown == Unknown::leave_out, whose + " has an unknown member \"" +
                                            cut_code_points(it.key(), 80) + "\"; " + holder +
                                            " may hold " + listed(names) + ".");
    it = object.erase(it);
  }
}

// The record as the window may store it; throws a sentence for anything
// else.
Json checked(Json r, Unknown unknown) {
  need(r.is_object(), "The projects record must be one JSON object.");
  keep_known(r, RECORD_MEMBERS, unknown, "The projects record", "it");
  Json base = empty_record();
  for (auto it = base.begin(); it != base.end(); ++it) {
    if (!r.contains(it.key()) || r[it.key()].is_null()) r[it.key()] = it.value();
  }
  for (const char* key : HOST_LISTS) {
    if (std::string(key) != "folders") check_hosts(r[key], key);
  }
  need(r["folders"].is_array(), "\"folders\" must be a list of portfolios.");
  for (Json& f : r["folders"]) {
    need(f.is_object() && f.contains("id") && f["id"].is_string() && f.contains("name") &&
             f["name"].is_string(),
         "Every portfolio needs a text id and a text name.");
    const std::string id = f["id"].get<std::string>();
    keep_known(f, PORTFOLIO_MEMBERS, unknown, "The portfolio \"" + cut_code_points(id, 80) + "\"",
               "a portfolio");
    if (f.contains("sites")) check_hosts(f["sites"], "sites of " + id);
  }
  for (const char* key : HOST_MAPS) {
    need(r[key].is_object(), "\"" + std::string(key) + "\" must map hosts to their competitors.");
  }
  check_competitors(r);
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
                " is damaged (it is not a JSON object), so it is not read; move it aside and the "
                "window starts a new one.");
  }
  try {
    return checked(std::move(r), Unknown::leave_out);
  } catch (const RecordProblem& e) {
    throw Error("The projects record " + file.string() + " is damaged, so it is not read: " +
                e.what() + " Move it aside and the window starts a new one.");
  }
}

}  // namespace

std::string answer_projects(const Words& args, const std::string& input) {
  std::string action = action_of("projects", args, {"get", "put"});
  fs::path runs = engine_folders().runs;
  fs::path file = runs / PROJECTS_FILE;
  if (action == "get") return dumps(read_record(file));
  Json given = try_parse_json(input);
  Json record;
  try {
    record = checked(std::move(given), Unknown::refuse);
  } catch (const RecordProblem& e) {
    throw Error(std::string(e.what()) + " The projects record was not changed.");
  }
  std::error_code ec;
  fs::create_directories(runs, ec);
  FileLock lock(runs / (std::string(PROJECTS_FILE) + ".lock"));
  write_atomic(file, dumps(record) + "\n");
  return dumps(record);
}

}  // namespace zelto::bridge
