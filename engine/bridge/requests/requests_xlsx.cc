// xlsx make|drive RUN, input {"to": DESTINATION}: the All flags workbook of
// a stored crawl, made by the workbook module in this process.
//   make  "to": "" (the downloads folder), an absolute folder path,
//         "gdrive:EMAIL" (sent to that account's Google Drive) or "server"
//         (made in the downloads folder, then sent by the export module)
//   drive "to": "gdrive:EMAIL" or "" (the stored default account)
// The answer is the module's record; a Drive delivery adds "to", "account"
// and "drive" (the sent Google Sheets' "url" and "name").
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/errors.h"
#include "core/json.h"
#include "folders/paths/zelto_paths.h"
#include "frame/engine_folders.h"
#include "frame/module_entry.h"
#include "frame/requests.h"
#include "outputs/flags_workbook/store_entry.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view DRIVE_PREFIX = "gdrive:";

fs::path stored_run(const Words& args) {
  if (args.size() < 2) {
    throw UsageError("The xlsx request needs the run folder name after its action.",
                     "usage: bridge xlsx make|drive RUN");
  }
  const std::string& run = args[1];
  fs::path dir = paths::run_folder(engine_folders().runs, run);
  if (run.empty() || run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run + "\" to make a workbook of; open a stored crawl.");
  }
  return dir;
}

std::string destination(const std::string& input) {
  if (input.find_first_not_of(" \t\r\n") == std::string::npos) return "";
  Json in;
  try {
    in = loads(input);
  } catch (const std::exception&) {
    throw Error("The xlsx request's input is not JSON; send a map such as {\"to\": \"\"}.");
  }
  if (!in.is_object()) {
    throw Error("The xlsx request's input is not a map; send a map such as {\"to\": \"\"}.");
  }
  auto to = in.find("to");
  if (to == in.end() || to->is_null()) return "";
  if (!to->is_string()) throw Error("The xlsx request's \"to\" is not a text.");
  return to->get<std::string>();
}

Json call(const std::string& action, const fs::path& run, const std::string& out,
          const std::string& email) {
  auto entry = module_entry_as<ZeltoXlsxStoreFn>("libzelto_xlsx.so", "zelto_xlsx_store",
                                                 "workbook module", "workbook entry");
  int status = 1;
  char* text = entry(action.c_str(), run.c_str(), out.c_str(), email.c_str(), &status);
  return loads(take_entry_answer(text, status, "workbook module"));
}

}  // namespace

std::string answer_xlsx(const Words& args, const std::string& input) {
  std::string action = action_of("xlsx", args, {"make", "drive"});
  fs::path run = stored_run(args);
  std::string to = destination(input);
  if (action == "drive") {
    if (!to.empty() && !to.starts_with(DRIVE_PREFIX)) {
      throw Error(
          "The xlsx drive request sends to Google Drive only; choose a Google account "
          "(\"gdrive:\" and its e-mail address) or none.");
    }
    std::string email = to.empty() ? "" : to.substr(DRIVE_PREFIX.size());
    return dumps(call("drive", run, "", email));
  }
  if (to == "server") {
    // Made in the downloads folder, where it stays, then sent.
    Json made = call("make", run, "", "");
    if (made.contains("file") && made["file"].is_string() &&
        !made["file"].get<std::string>().empty()) {
      Json sent = loads(deliver_made(made["file"].get<std::string>(), to));
      for (const auto& [k, v] : sent.items()) made[k] = v;
    }
    return dumps(made);
  }
  if (to.starts_with(DRIVE_PREFIX)) {
    Json sent = call("drive", run, "", to.substr(DRIVE_PREFIX.size()));
    Json answer{{"flags", sent["flags"]},
                {"rows", sent["rows"]},
                {"compared_with", sent["compared_with"]},
                {"to", "gdrive"},
                {"account", sent["account"]},
                {"drive", Json::array({Json{{"url", sent["url"]}, {"name", sent["name"]}}})},
                {"links_fixed", sent["links_fixed"]}};
    return dumps(answer);
  }
  if (!to.empty() && !fs::path(to).is_absolute()) {
    throw Error("The workbook's folder \"" + to +
                "\" is not a full path; choose the folder again in Save To.");
  }
  return dumps(call("make", run, to, ""));
}

}  // namespace zelto::bridge
