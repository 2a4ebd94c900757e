// One run's files.json: read, the new entries merged in by place, written
// whole under the run's lock on the list.
#include "made_files.h"

#include <cstdio>

#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json_parse.h"

namespace zelto::runs {

namespace fs = std::filesystem;

namespace {

// Hidden, so a share file or a listing of the run folder passes it over.
constexpr std::string_view LOCK_NAME = ".files.json.lock";

std::string text_of(const Json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : "";
}

Json local_entry(std::string_view kind, const std::string& path, double at) {
  return Json{{"where", "here"}, {"kind", kind}, {"at", at}, {"path", path}};
}

// The place where an uploaded file can be found again on the server: the
// file itself, or the folder its files went into.
std::string server_place(const Json& sent, bool folder) {
  std::string first =
      sent.is_array() && !sent.empty() && sent[0].is_string() ? sent[0].get<std::string>() : "";
  if (!folder || first.empty()) return first;
  auto slash = first.rfind('/');
  return slash == std::string::npos ? first : first.substr(0, slash);
}

void add_delivery(Json& out, std::string_view kind, const Json& answer, const std::string& local,
                  double at) {
  const std::string to = text_of(answer, "to");
  const std::string name = fs::path(local).filename().string();
  if (to == "gdrive") {
    Json links =
        answer.contains("drive") && answer["drive"].is_array() ? answer["drive"] : Json::array();
    if (links.empty() && answer.contains("url")) links.push_back(answer);
    for (const Json& link : links) {
      if (!link.is_object()) continue;
      Json e{{"where", "gdrive"},
             {"kind", kind},
             {"at", at},
             {"name", text_of(link, "name").empty() ? name : text_of(link, "name")},
             {"url", text_of(link, "url")},
             {"account", text_of(answer, "account")}};
      if (!text_of(link, "remote").empty()) e["remote"] = text_of(link, "remote");
      out.push_back(std::move(e));
    }
  } else if (to == "server") {
    std::error_code ec;
    bool folder = !local.empty() && fs::is_directory(local, ec);
    std::string remote = server_place(answer.value("sent", Json::array()), folder);
    if (remote.empty() && answer.contains("files") && answer["files"].is_array() &&
        !answer["files"].empty() && answer["files"][0].is_object())
      remote = text_of(answer["files"][0], "remote");
    out.push_back(
        Json{{"where", "server"}, {"kind", kind}, {"at", at}, {"name", name}, {"remote", remote}});
  }
}

// Where an entry is: its path here, its link on a drive, its place on the
// server; entries at one place are one file made again.
std::string place_of(const Json& e) {
  std::string where = text_of(e, "where");
  if (where == "gdrive") return where + "|" + text_of(e, "url") + "|" + text_of(e, "name");
  if (where == "server") return where + "|" + text_of(e, "remote") + "|" + text_of(e, "name");
  return "here|" + text_of(e, "path");
}

}  // namespace

Json made_entries(std::string_view kind, const Json& answer, double at) {
  Json out = Json::array();
  if (!answer.is_object()) return out;
  std::string local;
  for (const char* k : {"path", "file", "folder"}) {
    local = text_of(answer, k);
    if (!local.empty()) break;
  }
  std::error_code ec;
  // A terminal command may name a folder relative to where it ran; the
  // list keeps where the file is wherever it is read from.
  if (!local.empty()) local = fs::absolute(local, ec).string();
  if (!local.empty()) {
    if (fs::exists(local, ec)) out.push_back(local_entry(kind, local, at));
    add_delivery(out, kind, answer, local, at);
    return out;
  }
  // An export's files, each kept here and perhaps sent on.
  for (const Json& f : answer.value("files", Json::array())) {
    if (!f.is_object()) continue;
    std::string path = text_of(f, "path");
    if (!path.empty()) path = fs::absolute(path, ec).string();
    if (!path.empty() && fs::exists(path, ec)) out.push_back(local_entry(kind, path, at));
    std::string to = text_of(answer, "to");
    if (to == "gdrive" || to == "server") {
      Json one = f;
      one["to"] = to;
      one["account"] = answer.value("account", Json(""));
      if (to == "server") one["sent"] = Json::array({f.value("remote", Json(""))});
      add_delivery(out, kind, one, path, at);
    }
  }
  return out;
}

void note_made(const fs::path& run, std::string_view kind, const Json& answer) {
  Json fresh = made_entries(kind, answer, now());
  if (fresh.empty()) return;
  const fs::path file = run / MADE_FILES;
  try {
    FileLock lock(run / LOCK_NAME);
    std::string text;
    Json list = Json::array();
    if (try_read_file(file, text)) {
      list = try_parse_json(text);
      // A damaged list is not written over: the Files card says so.
      if (!list.is_array()) {
        throw Error("the list " + file.string() + " is damaged; move it aside");
      }
    }
    Json kept = Json::array();
    for (Json& e : list) {
      bool replaced = false;
      for (const Json& f : fresh) replaced = replaced || place_of(e) == place_of(f);
      if (!replaced) kept.push_back(std::move(e));
    }
    for (Json& f : fresh) kept.push_back(std::move(f));
    write_atomic(file, dumps(kept));
  } catch (const std::exception& e) {
    std::fprintf(stderr,
                 "The file was made, but Zelto could not add it to the crawl's list of made "
                 "files (%s); the Files card may not show it.\n",
                 e.what());
  }
}

}  // namespace zelto::runs
