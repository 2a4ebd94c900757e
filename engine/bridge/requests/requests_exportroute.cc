// "exportroute get|put": the folder each property or portfolio saves its
// exports in, kept as export-routes.json in the data folder.
//   get          -> {"routes": {route key: folder}}
//   get HOST     -> the same with "path": the folder HOST's exports go to
//                   (its own, else its portfolio's, else empty)
//   put {"routes": {route key: folder or null}} -> the whole answer; null
//                   drops a route, so the property inherits again
// A route key is "property:" and a site, or "portfolio:" and a portfolio id.
// A site is kept as its address (Site::address of core/site.h:
// "example.com", "127.0.0.1:45939"); any spelling of it is taken (the
// run-folder key "127.0.0.1_45939" an older window wrote too), and routes
// that spell one site differently are one route, the later in the file
// winning. A folder is a full path on this computer, or "gdrive:" and a
// Google account. Writes replace the file atomically under its lock.
#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/site.h"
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

constexpr std::string_view PROPERTY = "property:";

// A site's one spelling: its address ("" for text that names no site).
std::string bare(const std::string& host) {
  return site_of(host).address();
}

// A route key with its site in its one spelling; a portfolio's as it is.
std::string route_key(const std::string& key) {
  if (!key.starts_with(PROPERTY)) return key;
  const std::string site = bare(key.substr(PROPERTY.size()));
  return site.empty() ? key : std::string(PROPERTY) + site;
}

// The routes with each site under its one spelling, the later of two
// spellings of one site winning.
Json merged(const Json& routes) {
  Json out = Json::object();
  for (const auto& [key, folder] : routes.items()) {
    const std::string k = route_key(key);
    out.erase(k);
    out[k] = folder;
  }
  return out;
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
  Json r = try_parse_json(text);
  if (!r.is_object() || !r.contains("routes") || !r["routes"].is_object()) {
    throw Error("The export routes file " + file.string() +
                " is damaged; move it aside and choose the folders again.");
  }
  return merged(r["routes"]);
}

// The portfolio of a host in the projects record, or empty.
std::string portfolio_of(const std::string& host) {
  std::string text;
  if (!try_read_file(engine_folders().runs / PROJECTS_FILE, text)) return "";
  Json record = try_parse_json(text);
  if (!record.is_object() || !record.contains("folders") || !record["folders"].is_array())
    return "";
  for (const Json& f : record["folders"]) {
    if (!f.is_object() || !f.contains("sites") || !f["sites"].is_array()) continue;
    for (const Json& s : f["sites"]) {
      if (s.is_string() && same_site(s.get<std::string>(), host) && f.contains("id") &&
          f["id"].is_string())
        return f["id"].get<std::string>();
    }
  }
  return "";
}

Json answer_of(const Json& routes, const std::string& host) {
  Json out{{"routes", routes}};
  if (host.empty()) return out;
  std::string own = std::string(PROPERTY) + host;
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
    const std::string k = route_key(key);
    if (value.is_null()) {
      routes.erase(k);
      continue;
    }
    need(value.is_string() && folder_ok(value.get<std::string>()),
         "The folder of \"" + key +
             "\" must be a full path on this computer or gdrive: and a Google account.");
    routes[k] = value;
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
  Json given = try_parse_json(input);
  std::error_code ec;
  fs::create_directories(data, ec);
  FileLock lock(data / (std::string(ROUTES_FILE) + ".lock"));
  Json routes = changed(read_routes(file), given);
  write_atomic(file, dumps(Json{{"routes", routes}}) + "\n");
  return dumps(Json{{"routes", routes}});
}

}  // namespace zelto::bridge
