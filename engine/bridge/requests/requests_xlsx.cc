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
#include "folders/paths/paths.h"
#include "folders/runs/made_files.h"
#include "frame/engine_folders.h"
#include "frame/module_entry.h"
#include "frame/output_request.h"
#include "frame/requests.h"
#include "outputs/flags_workbook/store_entry.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view DRIVE_PREFIX = "gdrive:";

Json call(const std::string& action, const fs::path& run, const std::string& out,
          const std::string& email) {
  auto entry = module_entry_as<ZeltoXlsxStoreFn>("libzelto_xlsx.so", "zelto_xlsx_store",
                                                 "workbook module", "workbook entry");
  int status = 1;
  char* text = entry(action.c_str(), run.c_str(), out.c_str(), email.c_str(), &status);
  return loads(take_entry_answer(text, status, "workbook module"));
}

Json workbook(const std::string& action, const fs::path& run, std::string to) {
  if (action == "drive") {
    if (!to.empty() && !to.starts_with(DRIVE_PREFIX)) {
      throw Error(
          "The xlsx drive request sends to Google Drive only; choose a Google account "
          "(\"gdrive:\" and its e-mail address) or none.");
    }
    std::string email = to.empty() ? "" : to.substr(DRIVE_PREFIX.size());
    return call("drive", run, "", email);
  }
  if (to == "server") {
    // Made in the downloads folder, where it stays, then sent.
    Json made = call("make", run, "", "");
    if (made.contains("file") && made["file"].is_string() &&
        !made["file"].get<std::string>().empty()) {
      Json sent = loads(deliver_made(made["file"].get<std::string>(), to));
      for (const auto& [k, v] : sent.items()) made[k] = v;
    }
    return made;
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
    return answer;
  }
  if (!to.empty() && !fs::path(to).is_absolute()) {
    throw Error("The workbook's folder \"" + to +
                "\" is not a full path; choose the folder again in Save To.");
  }
  return call("make", run, to, "");
}

}  // namespace

std::string answer_xlsx(const Words& args, const std::string& input) {
  std::string action = action_of("xlsx", args, {"make", "drive"});
  fs::path run = stored_run_of(args, "xlsx", "usage: bridge xlsx make|drive RUN", "a workbook");
  Json made = workbook(action, run, to_member(input, "xlsx"));
  Json noted = made;
  if (action == "drive") noted["to"] = "gdrive";  // the module's own Drive answer
  runs::note_made(run, "workbook", noted);
  return dumps(made);
}

}  // namespace zelto::bridge
