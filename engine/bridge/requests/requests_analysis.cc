// "analysis get|add|update|delete HOST" and "plan get|put HOST": the
// reports kept for a property and its Action Plan, one file per property in
// the data folder (analyses/<host>.json, plans/<host>.json), each replaced
// atomically under its lock. A report's file lives in the documents folder
// of the data folder (documents/<host>/), the one folder of the data folder
// the window may open files from: an added file is copied there, and a
// written report is kept there as Markdown beside its text.
//   analysis get HOST     -> {analyses}, newest first
//   analysis add HOST     (input {file} a file to copy, or {text}; title, run, by, kind)
//   analysis update HOST  (input {id, title?, text?, by?})
//   analysis delete HOST ID  (or the id as input {id})
//   plan get HOST         -> {items}
//   plan put HOST         (input {items, cleared})
#include <array>
#include <cctype>
#include <ctime>
#include <random>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/safe_name.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"

namespace zelto::bridge {
namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 6> FILE_KINDS = {"md", "markdown", "txt", "pdf", "docx", "html"};
constexpr std::size_t TEXT_MAX = 8 * 1024 * 1024;
constexpr std::uintmax_t FILE_MAX = 512ULL * 1024 * 1024;
constexpr std::size_t PLAN_ITEMS_MAX = 2000;

double now_s() {
  return static_cast<double>(std::time(nullptr));
}

std::string host_arg(const Words& args, const char* word) {
  if (args.size() < 2 || args[1].empty()) {
    throw Error(std::string("The ") + word + " " + args[0] +
                " request needs the property's host, such as example.com.");
  }
  std::string host = args[1];
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (host.starts_with("www.")) host = host.substr(4);
  require_safe_component(host, "host");
  return host;
}

Json input_of(const std::string& input) {
  Json j = try_parse_json(input.empty() ? "{}" : input);
  if (!j.is_object()) throw Error("The input must be one JSON object.");
  return j;
}

std::string random_id(const char* prefix) {
  std::random_device rd;
  std::uniform_int_distribution<int> digit(0, 35);
  std::string id = prefix;
  for (int i = 0; i < 8; ++i) {
    int d = digit(rd);
    id += static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
  }
  return id;
}

fs::path kept_file(const char* folder, const std::string& host) {
  fs::path dir = engine_folders().data / folder;
  fs::create_directories(dir);
  return dir / (host + ".json");
}

Json read_json(const fs::path& file, Json fallback) {
  std::string text;
  if (!try_read_file(file, text)) return fallback;
  Json j = try_parse_json(text);
  if (j.is_discarded() || !j.is_object()) {
    throw Error(file.string() + " is damaged; move it aside and Zelto starts a new one.");
  }
  return j;
}

// The documents folder of a property: files the window may open.
fs::path documents_of(const std::string& host) {
  fs::path dir = engine_folders().data / "documents" / host;
  fs::create_directories(dir);
  return dir;
}

std::string kind_of(const fs::path& file) {
  std::string ext = file.extension().string();
  if (!ext.empty()) ext = ext.substr(1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* k : FILE_KINDS) {
    if (ext == k) return ext;
  }
  throw Error("A report is a Markdown, text, PDF, Word (docx) or HTML file; " +
              file.filename().string() + " is none of these.");
}

void write_markdown(const fs::path& dir, Json& a) {
  fs::path md = dir / (a["id"].get<std::string>() + ".md");
  write_atomic(md, a.value("text", std::string()));
  a["path"] = md.string();
}

Json& find(Json& list, const std::string& id) {
  for (Json& a : list) {
    if (a.value("id", std::string()) == id) return a;
  }
  throw Error("The report " + id + " is not kept for this property any more.");
}

Json add(const std::string& host, Json& list, const Json& in) {
  Json a = {{"id", random_id("a")},
            {"title", in.value("title", std::string())},
            {"by", in.value("by", std::string())},
            {"added", now_s()},
            {"edited", now_s()},
            {"run", in.value("run", std::string())}};
  fs::path dir = documents_of(host);
  if (in.contains("file") && in["file"].is_string() && !in["file"].get<std::string>().empty()) {
    fs::path from = in["file"].get<std::string>();
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) {
      throw Error("The report " + from.string() + " is not a file that can be read.");
    }
    if (fs::file_size(from, ec) > FILE_MAX) {
      throw Error("The report " + from.filename().string() + " is larger than 512 MB.");
    }
    a["kind"] = kind_of(from);
    if (a["title"].get<std::string>().empty()) a["title"] = from.stem().string();
    fs::path to = dir / (a["id"].get<std::string>() + from.extension().string());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) throw Error("The report could not be copied into Zelto: " + ec.message() + ".");
    a["path"] = to.string();
    if (a["kind"] == "md" || a["kind"] == "markdown" || a["kind"] == "txt") {
      std::string text;
      if (try_read_file(to, text) && text.size() <= TEXT_MAX) a["text"] = text;
    }
  } else {
    std::string text = in.value("text", std::string());
    if (text.size() > TEXT_MAX) throw Error("A report's text may hold at most 8 MB.");
    a["kind"] = "md";
    a["text"] = text;
    if (a["title"].get<std::string>().empty()) a["title"] = "Analysis of " + host;
    write_markdown(dir, a);
  }
  list.insert(list.begin(), a);
  return a;
}

std::string answer_analysis_for(const std::string& action, const Words& args,
                                const std::string& input) {
  std::string host = host_arg(args, "analysis");
  fs::path file = kept_file("analyses", host);
  FileLock lock(fs::path(file.string() + ".lock"));
  Json record = read_json(file, {{"analyses", Json::array()}});
  Json& list = record["analyses"];
  if (action == "get") return dumps({{"analyses", list}});
  Json done;
  if (action == "add") {
    done = add(host, list, input_of(input));
  } else if (action == "update") {
    Json in = input_of(input);
    Json& a = find(list, in.value("id", std::string()));
    if (in.contains("title") && in["title"].is_string() && !in["title"].get<std::string>().empty())
      a["title"] = in["title"];
    if (in.contains("by") && in["by"].is_string()) a["by"] = in["by"];
    if (in.contains("text") && in["text"].is_string()) {
      if (in["text"].get<std::string>().size() > TEXT_MAX)
        throw Error("A report's text may hold at most 8 MB.");
      a["text"] = in["text"];
      write_markdown(documents_of(host), a);
    }
    a["edited"] = now_s();
    done = a;
  } else {
    // The id comes after the host, or as {"id"} on standard input (the
    // window's store command passes one argument).
    std::string id = args.size() > 2 ? args[2] : input_of(input).value("id", std::string());
    if (id.empty()) throw Error("The analysis delete request needs the report's id.");
    Json kept = Json::array();
    bool found = false;
    for (const Json& a : list) {
      if (a.value("id", std::string()) == id) {
        found = true;
        std::error_code ec;
        fs::path p = a.value("path", std::string());
        // Only the copy Zelto keeps goes; the user's own file stays.
        if (!p.empty() && p.parent_path() == documents_of(host)) fs::remove(p, ec);
      } else {
        kept.push_back(a);
      }
    }
    if (!found) throw Error("The report " + id + " is not kept for this property any more.");
    list = kept;
  }
  write_atomic(file, dumps(record) + "\n");
  return dumps({{"ok", true}, {"analysis", done}, {"analyses", list}});
}

}  // namespace

std::string answer_analysis(const Words& args, const std::string& input) {
  std::string action = action_of("analysis", args, {"get", "add", "update", "delete"});
  return answer_analysis_for(action, args, input);
}

std::string answer_plan(const Words& args, const std::string& input) {
  std::string action = action_of("plan", args, {"get", "put"});
  std::string host = host_arg(args, "plan");
  fs::path file = kept_file("plans", host);
  FileLock lock(fs::path(file.string() + ".lock"));
  if (action == "get") return dumps(read_json(file, {{"items", Json::array()}}));
  Json in = input_of(input);
  if (!in.contains("items") || !in["items"].is_array()) {
    throw Error("An Action Plan is stored as {\"items\": [...]}; the plan was not changed.");
  }
  const Json& items = in["items"];
  if (items.empty() && !in.value("cleared", false)) {
    // An empty list replaces a plan only when the user cleared it.
    throw Error(
        "An empty Action Plan is stored only with \"cleared\": true; the plan was not changed.");
  }
  if (items.size() > PLAN_ITEMS_MAX) throw Error("An Action Plan holds at most 2,000 items.");
  for (const Json& item : items) {
    if (!item.is_object()) throw Error("Every Action Plan item must be a JSON object.");
  }
  Json record = {{"items", items}, {"updated", now_s()}};
  write_atomic(file, dumps(record) + "\n");
  return dumps(record);
}

}  // namespace zelto::bridge
