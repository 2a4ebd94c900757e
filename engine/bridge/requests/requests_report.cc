// "report make RUN" (input: the report settings as JSON, with "to": "" for
// the downloads folder or a folder's full path) prints the run's client
// report as a PDF there and answers {path, name, pages, issues, to}; "report get FILE" keeps a copy
// of a logo image with the engine's data and answers {path, name}. Both are answered by the report
// module (libzelto_report.so); "to": "server" or "gdrive:ACCOUNT" makes it in the downloads
// folder and sends it through the export module.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/errors.h"
#include "core/json.h"
#include "folders/paths/zelto_paths.h"
#include "frame/engine_folders.h"
#include "frame/made_files.h"
#include "frame/module_entry.h"
#include "frame/requests.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

using ReportRequestFn = char* (*)(const char*, const char*, const char*, const char*, int*);

fs::path report_run(const std::string& run) {
  fs::path dir = paths::run_folder(engine_folders().runs, run);
  if (run.empty() || run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run + "\" to make a report of; open a stored crawl.");
  }
  return dir;
}

}  // namespace

std::string answer_report(const Words& args, const std::string& input) {
  std::string action = action_of("report", args, {"get", "make"});
  if (args.size() < 2 || args[1].empty()) {
    throw UsageError(action == "make" ? "The report request needs the crawl run after make."
                                      : "The report request needs the logo file after get.",
                     "usage: bridge report {make RUN, get FILE}");
  }
  std::string target = action == "make" ? report_run(args[1]).string() : args[1];
  // The export server and Google Drive: the PDF is made in the downloads
  // folder, where it stays, and sent by the export module.
  std::string send_to, settings = input;
  if (action == "make" && !input.empty()) {
    Json spec = Json::parse(input, nullptr, false);
    if (spec.is_object() && spec.contains("to") && spec["to"].is_string()) {
      std::string to = spec["to"];
      if (to == "server" || to.starts_with("gdrive:")) {
        send_to = to;
        spec["to"] = "";
        settings = dumps(spec);
      }
    }
  }
  auto entry = module_entry_as<ReportRequestFn>("libzelto_report.so", "zelto_report_request",
                                                "report module", "report entry");
  int status = 0;
  char* text = entry(action.c_str(), target.c_str(), settings.c_str(),
                     engine_folders().data.string().c_str(), &status);
  std::string answer = take_entry_answer(text, status, "report module");
  if (action != "make") return answer;
  Json made = loads(answer);
  if (!send_to.empty()) {
    Json sent = loads(deliver_made(made.at("path").get<std::string>(), send_to));
    for (const auto& [k, v] : sent.items()) made[k] = v;
  }
  note_made(target, "pdf", made);
  return dumps(made);
}

}  // namespace zelto::bridge
