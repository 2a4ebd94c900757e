// "dashboards get|put": the user's own dashboards, kept whole as
// _dashboards.json in the runs folder. "get" answers the list; "put" takes
// the whole list on standard input and answers it as stored. A list longer
// than DASHBOARDS_MAX is refused with a sentence saying "at most", which the
// window shows as its limit message. Writes replace the file atomically
// under its lock.
#include <set>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"

namespace zelto::bridge {
namespace fs = std::filesystem;

namespace {

constexpr const char* DASHBOARDS_FILE = "_dashboards.json";
constexpr std::size_t DASHBOARDS_MAX = 10;
constexpr int WIDTH_MIN = 1;
constexpr int WIDTH_MAX = 6;

void need(bool ok, const std::string& sentence) {
  if (!ok) throw Error(sentence + " The dashboards were not changed.");
}

bool is_text(const Json& o, const char* key) {
  return o.contains(key) && o[key].is_string();
}

void check_block(const Json& b, const std::string& name) {
  need(b.is_object() && is_text(b, "b") && !b["b"].get<std::string>().empty(),
       "Every block of \"" + name + "\" needs a text block id \"b\".");
  need(b.contains("size") && b["size"].is_number_integer() && b["size"].get<int>() >= WIDTH_MIN &&
           b["size"].get<int>() <= WIDTH_MAX,
       "Every block of \"" + name + "\" needs a width \"size\" from 1 to 6.");
  need(!b.contains("group") || b["group"].is_null() || b["group"].is_string(),
       "A block's page group in \"" + name + "\" must be a text.");
}

// The list as the window may store it; throws a sentence for anything else.
// Members the window adds later pass through untouched.
Json checked(const Json& list) {
  need(list.is_array(), "The dashboards must be one JSON list.");
  need(list.size() <= DASHBOARDS_MAX, "Zelto keeps at most " + std::to_string(DASHBOARDS_MAX) +
                                          " dashboards of your own; this list has " +
                                          std::to_string(list.size()) + ".");
  std::set<std::string> ids;
  for (const Json& d : list) {
    need(d.is_object() && is_text(d, "id") && !d["id"].get<std::string>().empty() &&
             is_text(d, "name"),
         "Every dashboard needs a text id and a text name.");
    std::string name = d["name"].get<std::string>();
    need(ids.insert(d["id"].get<std::string>()).second,
         "Two dashboards share the id \"" + d["id"].get<std::string>() + "\".");
    need(d.contains("blocks") && d["blocks"].is_array(),
         "The dashboard \"" + name + "\" needs a list of blocks.");
    for (const Json& b : d["blocks"]) check_block(b, name);
  }
  return list;
}

Json read_list(const fs::path& file) {
  std::string text;
  if (!try_read_file(file, text)) return Json::array();
  Json list = try_parse_json(text);
  if (!list.is_array()) {
    throw Error("The dashboards file " + file.string() +
                " is not a JSON list; move it aside and the window starts a new one.");
  }
  return list;
}

}  // namespace

std::string answer_dashboards(const Words& args, const std::string& input) {
  std::string action = action_of("dashboards", args, {"get", "put"});
  fs::path runs = engine_folders().runs;
  fs::path file = runs / DASHBOARDS_FILE;
  if (action == "get") return dumps(read_list(file));
  Json list = checked(try_parse_json(input));
  std::error_code ec;
  fs::create_directories(runs, ec);
  FileLock lock(runs / (std::string(DASHBOARDS_FILE) + ".lock"));
  write_atomic(file, dumps(list) + "\n");
  return dumps(list);
}

}  // namespace zelto::bridge
