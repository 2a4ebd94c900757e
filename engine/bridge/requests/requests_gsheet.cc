// gsheet make RUN, input {"to": DESTINATION}: the audit workbook of a
// stored crawl laid out for Google Sheets, made by the sheet module in this
// process.
//   "to": "" (the downloads folder, as the window's dialog says), an
//         absolute folder path, or "gdrive:EMAIL" (built in the "_exports"
//         folder beside the run folders, uploaded to that account's Google
//         Drive as a Google Sheet, the local copy removed)
// The answer is the module's build result, or its upload result with "to",
// "account", "url", "id", "links_fixed" and "drive".
#include <filesystem>

#include "core/errors.h"
#include "core/json.h"
#include "folders/paths/paths.h"
#include "folders/runs/made_files.h"
#include "frame/engine_folders.h"
#include "frame/module_entry.h"
#include "frame/output_request.h"
#include "frame/requests.h"
#include "frame/words.h"
#include "outputs/sheet/store_entry.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view DRIVE_PREFIX = "gdrive:";

}  // namespace

std::string answer_gsheet(const Words& args, const std::string& input) {
  action_of("gsheet", args, {"make"});
  fs::path run = stored_run_of(args, "gsheet", "usage: bridge gsheet make RUN", "a Google Sheet");
  std::string to = to_member(input, "gsheet");
  std::string out;
  if (to.empty()) {
    out = paths::downloads_dir();
  } else if (!to.starts_with(DRIVE_PREFIX)) {
    if (!fs::path(to).is_absolute()) {
      throw Error("The sheet's folder \"" + to +
                  "\" is not a full path; choose the folder again in Save To.");
    }
    out = to;
    to.clear();
  }
  auto entry = module_entry_as<ZeltoSheetStoreFn>("libzelto_sheet.so", "zelto_sheet_store",
                                                  "sheet module", "sheet entry");
  int status = 1;
  char* text = entry("make", run.c_str(), out.c_str(), to.c_str(), VERSION, &status);
  Json made = loads(take_entry_answer(text, status, "sheet module"));
  runs::note_made(run, "sheet", made);
  return dumps(made);
}

}  // namespace zelto::bridge
