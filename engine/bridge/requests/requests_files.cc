// "files get HOST": the files made from a property's crawls, newest first,
// each with where it went. Outputs keep no common record of what they made,
// so the list is read from where they write:
//   - each run's files.json, when one holds entries ({path, kind, at, where,
//     url, remote, account}: an upload keeps its cloud link there);
//   - the downloads folder and the folder the property's exports are routed
//     to: every file or folder whose name holds the host or a run's name
//     (reports, workbooks, exports and share files are named after the site,
//     a Markdown export's folder after the run);
//   - the property's documents folder (<data>/documents/<host>/).
// A file is tied to the run its name holds, else to the newest crawl that
// started before it was made.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/safe_name.h"
#include "folders/paths/paths.h"
#include "folders/runs/runs.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"

namespace zelto::bridge {
namespace fs = std::filesystem;

namespace {

// File endings and the kind of file each is.
struct Ending {
  const char* ext;
  const char* kind;
};
constexpr Ending KINDS[] = {
    {".pdf", "pdf"},     {".xlsx", "workbook"}, {".zelto", "zelto"},
    {".md", "markdown"}, {".zip", "pack"},
};
constexpr std::string_view MARKDOWN_FOLDER = " Markdown";
constexpr const char* ROUTES_FILE = "export-routes.json";

struct Crawl {
  std::string run, label;
  double started_at = 0;
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string bare(std::string host) {
  host = lower(std::move(host));
  if (host.starts_with("www.")) host.erase(0, 4);
  return host;
}

// The property's crawls, newest first; none when it has no stored crawl.
std::vector<Crawl> crawls_of(const std::string& host) {
  std::vector<Crawl> out;
  Json site;
  try {
    site = runs::site(engine_folders().runs, host);
  } catch (const Error&) {
    return out;
  }
  for (const Json& c : site.value("crawls", Json::array())) {
    out.push_back({c.value("run", std::string()), c.value("label", std::string()),
                   c.value("started_at", 0.0)});
  }
  return out;
}

std::string kind_of(const fs::path& path, bool folder) {
  if (folder) return path.filename().string().ends_with(MARKDOWN_FOLDER) ? "markdown" : "";
  std::string ext = lower(path.extension().string());
  for (const Ending& e : KINDS)
    if (ext == e.ext) return e.kind;
  return "";
}

std::int64_t bytes_of(const fs::path& path, bool folder) {
  std::error_code ec;
  if (!folder) {
    auto n = fs::file_size(path, ec);
    return ec ? 0 : static_cast<std::int64_t>(n);
  }
  return static_cast<std::int64_t>(folder_bytes(path));
}

double made_at(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<double>(st.st_mtime);
}

// The crawl a file belongs to: the run its name holds, else the newest one
// started before it was made; null when neither.
const Crawl* crawl_for(const std::string& name, double at, const std::vector<Crawl>& crawls) {
  for (const Crawl& c : crawls)
    if (!c.run.empty() && name.find(c.run) != std::string::npos) return &c;
  for (const Crawl& c : crawls)
    if (c.started_at > 0 && c.started_at <= at) return &c;
  return nullptr;
}

void tie_to(Json& f, const Crawl* c) {
  f["run"] = c ? Json(c->run) : Json(nullptr);
  f["crawl"] = c ? Json(c->label) : Json(nullptr);
  f["started_at"] = c ? Json(c->started_at) : Json(nullptr);
}

Json entry_here(const fs::path& path, const std::string& kind, const std::vector<Crawl>& crawls) {
  std::error_code ec;
  bool folder = fs::is_directory(path, ec);
  double at = made_at(path);
  Json f = {{"name", path.filename().string()},
            {"kind", kind.empty() ? kind_of(path, folder) : kind},
            {"bytes", bytes_of(path, folder)},
            {"at", at},
            {"where", "here"},
            {"path", path.string()},
            {"folder", folder},
            {"gone", false}};
  tie_to(f, crawl_for(path.filename().string(), at, crawls));
  return f;
}

bool names_property(const std::string& name, const std::string& host,
                    const std::vector<Crawl>& crawls) {
  const std::string low = lower(name);
  // An export names the site as a file name may hold it: "127.0.0.1:45939"
  // is "127.0.0.1 45939" there.
  if (low.find(host) != std::string::npos) return true;
  if (low.find(lower(file_name_part(host))) != std::string::npos) return true;
  for (const Crawl& c : crawls)
    if (!c.run.empty() && name.find(c.run) != std::string::npos) return true;
  return false;
}

// Every file or folder of `folder` (not below) that `keep` accepts.
void scan(const fs::path& folder, const std::function<bool(const std::string&)>& keep,
          const std::vector<Crawl>& crawls, std::map<std::string, Json>& found) {
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::end(it); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with(".") || found.contains(it->path().string()) || !keep(name)) continue;
    std::error_code e2;
    if (!it->is_regular_file(e2) && !it->is_directory(e2)) continue;
    found[it->path().string()] = entry_here(it->path(), "", crawls);
  }
}

// The entries a run's files.json keeps; a file here that is not at its path
// any more stays, marked gone.
void recorded(const Crawl& c, std::map<std::string, Json>& found) {
  std::string text;
  fs::path file = paths::run_folder(engine_folders().runs, c.run) / "files.json";
  if (!try_read_file(file, text)) return;
  Json list = try_parse_json(text);
  if (!list.is_array()) {
    throw Error("The list of made files of " + c.run + " (" + file.string() +
                ") is damaged; move it aside and the files are listed from their folders.");
  }
  std::size_t n = 0;
  for (const Json& e : list) {
    if (!e.is_object()) continue;
    std::string path = e.value("path", std::string());
    std::string where = e.value("where", std::string("here"));
    Json f = Json::object();
    if (where == "here" && !path.empty()) {
      std::error_code ec;
      if (fs::exists(path, ec)) {
        f = entry_here(path, e.value("kind", std::string()), {c});
      } else {
        f = {{"name", fs::path(path).filename().string()},
             {"bytes", e.value("bytes", Json(nullptr))},
             {"path", path},
             {"folder", false},
             {"gone", true},
             {"kind", e.value("kind", "")}};
      }
    } else {
      f = {{"name", e.value("name", fs::path(path).filename().string())},
           {"kind", e.value("kind", std::string())},
           {"bytes", e.value("bytes", Json(nullptr))}};
      for (const char* k : {"url", "remote", "account"})
        if (e.contains(k) && e[k].is_string()) f[k] = e[k];
    }
    f["where"] = where;
    if (e.contains("at") && e["at"].is_number()) f["at"] = e["at"];
    if (!f.contains("at")) f["at"] = nullptr;
    tie_to(f, &c);
    std::string key = where == "here" && !path.empty() ? path : c.run + "#" + std::to_string(n);
    found[key] = std::move(f);
    ++n;
  }
}

// The folder the property's exports are routed to, when it is one here.
fs::path routed_folder(const std::string& host) {
  std::string text;
  if (!try_read_file(engine_folders().data / ROUTES_FILE, text)) return {};
  Json r = try_parse_json(text);
  if (!r.is_object() || !r.contains("routes") || !r["routes"].is_object()) return {};
  Json answer = loads(answer_exportroute({"get", host}, ""));
  fs::path p = answer.value("path", std::string());
  return p.is_absolute() ? p : fs::path();
}

Json files_of(const std::string& host) {
  std::vector<Crawl> crawls = crawls_of(host);
  std::map<std::string, Json> found;
  for (const Crawl& c : crawls) recorded(c, found);
  auto named = [&](const std::string& name) { return names_property(name, host, crawls); };
  scan(
      engine_folders().data / "documents" / host, [](const std::string&) { return true; }, crawls,
      found);
  scan(paths::downloads_dir(), named, crawls, found);
  fs::path routed = routed_folder(host);
  if (!routed.empty()) scan(routed, named, crawls, found);
  std::vector<Json> all;
  for (auto& [k, f] : found) all.push_back(std::move(f));
  std::stable_sort(all.begin(), all.end(), [](const Json& a, const Json& b) {
    double x = a["at"].is_number() ? a["at"].get<double>() : 0;
    double y = b["at"].is_number() ? b["at"].get<double>() : 0;
    return x > y;
  });
  return Json{{"host", host}, {"files", all}};
}

}  // namespace

std::string answer_files(const Words& args, const std::string&) {
  action_of("files", args, {"get"});
  std::string host = args.size() > 1 ? bare(args[1]) : "";
  if (host.empty() || !is_safe_component(host) || host.starts_with(".")) {
    throw Error("The files of a property are listed by its host, such as example.com: \"" + host +
                "\" is not a property's host.");
  }
  return dumps(files_of(host));
}

}  // namespace zelto::bridge
