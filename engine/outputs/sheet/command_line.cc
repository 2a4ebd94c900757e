// The command line: `bridge -m zelto_sheet RUN [--out DIR] [--to
// gdrive:EMAIL] [--version V]`. Builds the workbook, uploads it when --to
// names a Google account (the local file is removed afterwards, whether the
// upload worked or not), and prints the result as one JSON line.
#include <cstdio>
#include <filesystem>

#include "core/options.h"
#include "folders/runs/made_files.h"
#include "sheet.h"

namespace zelto::sheet {

namespace {

constexpr std::string_view DRIVE = "gdrive:";

int run(int argc, char** argv) {
  OptionParser p("zelto_sheet");
  p.positional("run", "the run folder");
  p.option("--out", "the folder to save the workbook in");
  p.option("--to", "where to send the workbook: gdrive:EMAIL", {.default_value = ""});
  p.option("--version", "the program's version text", {.default_value = ""});
  Options o = p.parse(argc, argv);
  Caps c = caps();
  Json r = build(o.get("run"), o.maybe("out"), o.get("version"), c);
  std::string to = o.get("to");
  if (to.starts_with(DRIVE)) {
    std::string local =
        r.contains("path") && r["path"].is_string() ? r["path"].get<std::string>() : "";
    auto remove_local = [&] {
      std::error_code ec;
      if (!local.empty()) std::filesystem::remove(local, ec);
    };
    try {
      r = send(r, to.substr(DRIVE.size()));
    } catch (...) {
      remove_local();
      throw;
    }
    remove_local();
  }
  // Listed with the crawl's made files, as the window's sheets are.
  runs::note_made(o.get("run"), "sheet", r);
  std::string line = dumps(r) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  return 0;
}

}  // namespace

}  // namespace zelto::sheet

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_sheet", zelto::sheet::run, argc, argv);
}
