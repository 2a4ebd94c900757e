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
#include "folders/paths/zelto_paths.h"
#include "frame/engine_folders.h"
#include "frame/module_entry.h"
#include "frame/requests.h"
#include "frame/words.h"
#include "outputs/sheet/store_entry.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view DRIVE_PREFIX = "gdrive:";

fs::path stored_run(const Words& args) {
  if (args.size() < 2) {
    throw UsageError("The gsheet request needs the run folder name after its action.",
                     "usage: bridge gsheet make RUN");
  }
  const std::string& run = args[1];
  fs::path dir = paths::run_folder(engine_folders().runs, run);
  if (run.empty() || run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run +
                "\" to make a Google Sheet of; open a stored crawl.");
  }
  return dir;
}

std::string destination(const std::string& input) {
  if (input.find_first_not_of(" \t\r\n") == std::string::npos) return "";
  Json in;
  try {
    in = loads(input);
  } catch (const std::exception&) {
    throw Error("The gsheet request's input is not JSON; send a map such as {\"to\": \"\"}.");
  }
  if (!in.is_object()) {
    throw Error("The gsheet request's input is not a map; send a map such as {\"to\": \"\"}.");
  }
  auto to = in.find("to");
  if (to == in.end() || to->is_null()) return "";
  if (!to->is_string()) throw Error("The gsheet request's \"to\" is not a text.");
  return to->get<std::string>();
}

}  // namespace

std::string answer_gsheet(const Words& args, const std::string& input) {
  action_of("gsheet", args, {"make"});
  fs::path run = stored_run(args);
  std::string to = destination(input);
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
  return dumps(loads(take_entry_answer(text, status, "sheet module")));
}

}  // namespace zelto::bridge
