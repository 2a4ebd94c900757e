// "report make RUN" (input: the report settings as JSON, with "to": "" for
// the downloads folder or a folder's full path) prints the run's client
// report as a PDF there and answers {path, name, pages, issues, to}; "report get FILE" keeps a copy
// of a logo image with the engine's data and answers {path, name}. Both are answered by the report
// module (libzelto_report.so); "to": "server" or "gdrive:ACCOUNT" makes it in the downloads
// folder and sends it through the export module.
// "report pack RUN" (input: the report settings with "parts", "detail" and
// "to") makes the client pack, one ZIP file, through the client pack module
// (libzelto_client_pack.so) and answers {path, name, to, parts, members,
// bytes}; a server or Google Drive place is reached the same way as the PDF's.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "folders/paths/paths.h"
#include "folders/runs/made_files.h"
#include "frame/engine_folders.h"
#include "frame/module_entry.h"
#include "frame/requests.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

using ReportRequestFn = char* (*)(const char*, const char*, const char*, const char*, int*);
using PackRequestFn = char* (*)(const char*, const char*, const char*, int*);

// A server or Google Drive place in the input's "to": taken out of the
// input (the file is made in the downloads folder) and given back.
std::string take_delivery(std::string& input) {
  if (input.empty()) return "";
  Json spec = try_parse_json(input);
  if (!spec.is_object() || !spec.contains("to") || !spec["to"].is_string()) return "";
  std::string to = spec["to"];
  if (to != "server" && !to.starts_with("gdrive:")) return "";
  spec["to"] = "";
  input = dumps(spec);
  return to;
}

// Sends what was made on to its place, adding the delivery's answer.
void deliver_into(Json& made, const std::string& to) {
  if (to.empty()) return;
  Json sent = loads(deliver_made(made.at("path").get<std::string>(), to));
  for (const auto& [k, v] : sent.items()) made[k] = v;
}

std::string answer_pack(const fs::path& run, std::string input) {
  std::string send_to = take_delivery(input);
  auto entry =
      module_entry_as<PackRequestFn>("libzelto_client_pack.so", "zelto_client_pack_request",
                                     "client pack module", "client pack entry");
  int status = 0;
  char* text = entry(run.c_str(), input.c_str(), engine_folders().data.string().c_str(), &status);
  Json made = loads(take_entry_answer(text, status, "client pack module"));
  try {
    deliver_into(made, send_to);
  } catch (...) {
    // The ZIP stays in the downloads folder: the Files card lists it.
    runs::note_made(run, "pack", made);
    throw;
  }
  runs::note_made(run, "pack", made);
  return dumps(made);
}

fs::path report_run(const std::string& run) {
  fs::path dir = paths::run_folder(engine_folders().runs, run);
  if (run.empty() || run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run + "\" to make a report of; open a stored crawl.");
  }
  return dir;
}

}  // namespace

std::string answer_report(const Words& args, const std::string& input) {
  std::string action = action_of("report", args, {"get", "make", "pack"});
  if (args.size() < 2 || args[1].empty()) {
    throw UsageError(action == "get"
                         ? "The report request needs the logo file after get."
                         : "The report request needs the crawl run after " + action + ".",
                     "usage: bridge report {make RUN, pack RUN, get FILE}");
  }
  if (action == "pack") return answer_pack(report_run(args[1]), input);
  std::string target = action == "make" ? report_run(args[1]).string() : args[1];
  // The export server and Google Drive: the PDF is made in the downloads
  // folder, where it stays, and sent by the export module.
  std::string settings = input;
  std::string send_to = action == "make" ? take_delivery(settings) : "";
  auto entry = module_entry_as<ReportRequestFn>("libzelto_report.so", "zelto_report_request",
                                                "report module", "report entry");
  int status = 0;
  char* text = entry(action.c_str(), target.c_str(), settings.c_str(),
                     engine_folders().data.string().c_str(), &status);
  std::string answer = take_entry_answer(text, status, "report module");
  if (action != "make") return answer;
  Json made = loads(answer);
  deliver_into(made, send_to);
  runs::note_made(target, "pdf", made);
  return dumps(made);
}

}  // namespace zelto::bridge
