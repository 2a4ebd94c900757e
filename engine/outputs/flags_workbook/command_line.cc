// The workbook command line: `bridge -m zelto_xlsx RUN [--out O] [--html]
// [--name N] [--drive]`. By default it writes the All flags workbook and
// prints its record without "links"; with --html the HTML Pages workbook
// ({"file", "html_pages", "site"}); each on one line.
#include <cstdio>

#include "core/errors.h"
#include "core/options.h"
#include "flags_workbook.h"
#include "folders/runs/made_files.h"
#include "room.h"

namespace zelto::xlsx {

namespace {

int run(int argc, char** argv) {
  OptionParser p("zelto_xlsx", "Write the workbooks of a crawl run.");
  p.positional("run", "the run folder");
  p.option("--out", "folder that receives the workbook file");
  p.flag("--drive", "send to Google Drive as a Google Sheet");
  p.flag("--html", "the HTML Pages sheet alone");
  p.option("--name", "file name of the workbook");
  Options o = p.parse(argc, argv);
  // The caps are read first, so a bad value stops before any work.
  (void)html_cap();
  (void)cap();
  const std::string refused =
      room_refusal(o.get("run"), o.flag("html") ? "HTML Pages" : "All flags");
  if (!refused.empty()) throw Error(refused);
  Json result, noted;
  if (o.flag("drive")) {
    result = send_drive(o.get("run"));
    noted = result;
    noted["to"] = "gdrive";  // the Drive answer, as the engine host lists it
  } else if (o.flag("html")) {
    result = build_html(o.get("run"), o.get("out", ""), o.get("name", "")).to_json();
  } else {
    result = build(o.get("run"), {.out = o.get("out", ""), .name = o.get("name", "")});
    result.erase("links");
  }
  // Listed with the crawl's made files, as the window's workbooks are.
  runs::note_made(o.get("run"), "workbook", noted.is_null() ? result : noted);
  std::string line = dumps(result) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  return 0;
}

}  // namespace

}  // namespace zelto::xlsx

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_xlsx", zelto::xlsx::run, argc, argv);
}
