// The workbook command line: `bridge -m zelto_xlsx RUN [--out O] [--html]
// [--name N] [--drive]`. With --html it writes the HTML Pages workbook and
// prints {"file", "html_pages", "site"} on one line; the All flags
// workbook and the Drive send are not built yet and say so.
#include <cstdio>

#include "core/options.h"
#include "zelto_xlsx.h"

namespace zelto::xlsx {

namespace {

constexpr int NOT_YET = 3;

int run(int argc, char** argv) {
  OptionParser p("zelto_xlsx", "Write the workbooks of a crawl run.");
  p.positional("run", "the run folder");
  p.option("--out", "folder that receives the workbook file");
  p.flag("--drive", "send to Google Drive as a Google Sheet");
  p.flag("--html", "the HTML Pages sheet alone");
  p.option("--name", "file name of the workbook");
  Options o = p.parse(argc, argv);
  if (o.flag("drive") || !o.flag("html")) {
    std::fprintf(
        stderr, "Not available yet: %s comes with the all-flags workbook.\n",
        o.flag("drive") ? "sending the workbook to Google Drive" : "the All flags workbook");
    return NOT_YET;
  }
  // The caps are read first, so a bad value stops before any work.
  (void)html_cap();
  HtmlResult r = build_html(o.get("run"), o.get("out", ""), o.get("name", ""));
  std::string line = dumps(r.to_json()) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  return 0;
}

}  // namespace

}  // namespace zelto::xlsx

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_xlsx", zelto::xlsx::run, argc, argv);
}
