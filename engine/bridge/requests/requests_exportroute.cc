// "exportroute get|put": the folder each property or portfolio saves its
// exports in, kept as export-routes.json in the data folder.
//   get          -> {"routes": {route key: folder}}
//   get HOST     -> the same with "path": the folder HOST's exports go to
//                   (its own, else its portfolio's, else empty)
//   put {"routes": {route key: folder or null}} -> the whole answer; null
//                   drops a route, so the property inherits again
// A route key is "property:" and a bare host, or "portfolio:" and a
// portfolio id. A folder is a full path on this computer, or "gdrive:" and a
// Google account. Writes replace the file atomically under its lock.
#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"

namespace zelto::bridge {
namespace fs = std::filesystem;

namespace {

constexpr const char* ROUTES_FILE = "export-routes.json";
constexpr const char* PROJECTS_FILE = "_projects.json";
constexpr std::size_t LONGEST = 4096;

void need(bool ok, const std::string& sentence) {
  if (!ok) throw Error(sentence + " The export routes were not changed.");
}

std::string bare(std::string host) {
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (host.starts_with("www.")) host.erase(0, 4);
  return host;
}

bool key_ok(const std::string& key) {
  for (const char* kind : {"property:", "portfolio:"}) {
    if (key.starts_with(kind) && key.size() > std::string(kind).size()) return true;
  }
  return false;
}

bool folder_ok(const std::string& folder) {
  if (folder.empty() || folder.size() > LONGEST) return false;
  if (folder.find('\0') != std::string::npos || folder.find('\n') != std::string::npos)
    return false;
  if (folder.starts_with("gdrive:")) return folder.size() > 7;
  return fs::path(folder).is_absolute();
}

Json read_routes(const fs::path& file) {
  std::string text;
  if (!try_read_file(file, text)) return Json::object();
  Json r = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!r.is_object() || !r.contains("routes") || !r["routes"].is_object()) {
    throw Error("The export routes file " + file.string() +
                " is damaged; move it aside and choose the folders again.");
  }
  return r["routes"];
}

// The portfolio of a host in the projects record, or empty.
std::string portfolio_of(const std::string& host) {
  std::string text;
  if (!try_read_file(engine_folders().runs / PROJECTS_FILE, text)) return "";
  Json record = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!record.is_object() || !record.contains("folders") || !record["folders"].is_array())
    return "";
  for (const Json& f : record["folders"]) {
    if (!f.is_object() || !f.contains("sites") || !f["sites"].is_array()) continue;
    for (const Json& s : f["sites"]) {
      if (s.is_string() && bare(s.get<std::string>()) == host && f.contains("id") &&
          f["id"].is_string())
        return f["id"].get<std::string>();
    }
  }
  return "";
}

Json answer_of(const Json& routes, const std::string& host) {
  Json out{{"routes", routes}};
  if (host.empty()) return out;
  std::string own = "property:" + host;
  std::string up = portfolio_of(host);
  std::string path;
  if (routes.contains(own))
    path = routes[own].get<std::string>();
  else if (!up.empty() && routes.contains("portfolio:" + up))
    path = routes["portfolio:" + up].get<std::string>();
  out["path"] = path;
  return out;
}

Json changed(Json routes, const Json& input) {
  need(input.is_object() && input.contains("routes") && input["routes"].is_object(),
       "The export routes come as one JSON object {\"routes\": {key: folder or null}}.");
  for (const auto& [key, value] : input["routes"].items()) {
    need(key_ok(key),
         "\"" + key + "\" is not a route key: it starts with property: or portfolio:.");
    if (value.is_null()) {
      routes.erase(key);
      continue;
    }
    need(value.is_string() && folder_ok(value.get<std::string>()),
         "The folder of \"" + key +
             "\" must be a full path on this computer or gdrive: and a Google account.");
    routes[key] = value;
  }
  return routes;
}

}  // namespace

std::string answer_exportroute(const Words& args, const std::string& input) {
  std::string action = action_of("exportroute", args, {"get", "put"});
  fs::path data = engine_folders().data;
  fs::path file = data / ROUTES_FILE;
  if (action == "get")
    return dumps(answer_of(read_routes(file), args.size() > 1 ? bare(args[1]) : ""));
  Json given = Json::parse(input, nullptr, /*allow_exceptions=*/false);
  std::error_code ec;
  fs::create_directories(data, ec);
  FileLock lock(data / (std::string(ROUTES_FILE) + ".lock"));
  Json routes = changed(read_routes(file), given);
  write_atomic(file, dumps(Json{{"routes", routes}}) + "\n");
  return dumps(Json{{"routes", routes}});
}

}  // namespace zelto::bridge
