// The export words, answered by the export module (libzelto_export.so) in
// this process:
//   export --list | export RUN DEST [--to=T]   the destinations, places and
//                                             server; one export, delivered
//   drives get | put                          the places exports may go to
//   tracker status|connect|forget server      the export server
// RUN is a stored crawl's folder name; the module gets its full path.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/errors.h"
#include "core/json.h"
#include "folders/paths/paths.h"
#include "folders/runs/made_files.h"
#include "frame/engine_folders.h"
#include "frame/module_entry.h"
#include "frame/requests.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

using ExportRequestFn = char* (*)(const char*, const char*, int*);

std::string call_module(const Json& words, const std::string& input) {
  auto entry = module_entry_as<ExportRequestFn>("libzelto_export.so", "zelto_export_request",
                                                "export module", "export request entry");
  int status = 1;
  char* text = entry(dumps(words).c_str(), input.c_str(), &status);
  return take_entry_answer(text, status, "export module");
}

std::string stored_run(const std::string& run) {
  fs::path dir = paths::run_folder(engine_folders().runs, run);
  if (run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run + "\" to export; open a stored crawl.");
  }
  return dir.string();
}

}  // namespace

std::string answer_export(const Words& args, const std::string& input) {
  Json words = Json::array({"export"});
  bool list = false;
  std::vector<std::string> plain;
  for (const std::string& a : args) {
    if (a == "--list") list = true;
    if (!a.starts_with("--")) plain.push_back(a);
  }
  if (list) {
    words.push_back("--list");
  } else {
    if (plain.size() != 2) {
      throw UsageError("The export request needs the crawl and the destination, or --list.",
                       "usage: bridge export --list | export RUN DEST [--to=T]");
    }
    words.push_back(stored_run(plain[0]));
    words.push_back(plain[1]);
  }
  for (const std::string& a : args) {
    if (a.starts_with("--to=")) words.push_back(a);
  }
  std::string answer = call_module(words, input);
  if (!list) runs::note_made(words[1].get<std::string>(), "export:" + plain[1], loads(answer));
  return answer;
}

std::string answer_drives(const Words& args, const std::string& input) {
  std::string action = action_of("drives", args, {"get", "put"});
  return call_module(Json::array({"drives", action}), input);
}

std::string deliver_made(const std::string& path, const std::string& to) {
  return call_module(Json::array({"deliver", path, to}), "");
}

std::string export_standard(const std::string& run, const std::string& folder) {
  return call_module(Json::array({"standard", run, folder}), "");
}

std::string answer_export_server(const std::string& action, const std::string& input) {
  return call_module(Json::array({"server", action}), input);
}

}  // namespace zelto::bridge
