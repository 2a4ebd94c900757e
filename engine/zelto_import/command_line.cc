// The module's command line: zelto_import TOOL EXPORT [OUT] reads another
// crawler's export; with --preview it prints how a table export's columns
// are matched and stops.
#include <cstdio>

#include "core/options.h"
#include "zelto_import.h"

namespace zelto::import {

namespace {

OptionParser parser() {
  OptionParser p("zelto_import");
  p.positional("tool", "");
  p.positional("export", "");
  p.positional("out", "", true);
  p.option("--map", "csv: a JSON object, field to column, overriding the match");
  p.option("--tool-name", "csv: the tool that made the file", {.default_value = ""});
  p.flag("--preview", "csv: print the column match and stop");
  p.option("--inlinks", "");
  p.option("--site", "");
  p.flag("--grade", "");
  p.option("--rps", "", {.default_value = "2.0", .type = OptionType::Float});
  p.option("--export-date",
           "for an export that carries no date: the date the user gives, recorded as such");
  return p;
}

void print_line(const std::string& text) {
  std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

int run(int argc, char** argv) {
  OptionParser p = parser();
  Options a = p.parse(argc, argv);
  std::string tool = a.get("tool");
  std::vector<std::string> choices = tool_names();
  if (std::find(choices.begin(), choices.end(), tool) == choices.end()) {
    std::string listed;
    for (const std::string& c : choices) listed += (listed.empty() ? "'" : ", '") + c + "'";
    throw UsageError("argument tool: invalid choice: '" + tool + "' (choose from " + listed + ")",
                     p.usage());
  }
  std::string map_text = a.get("map");
  Json over = map_text.empty() ? Json(nullptr) : loads(map_text);
  std::string path = a.get("export");
  if (a.flag("preview")) {
    print_line(dumps(preview(path, over, tool)));
    return 0;
  }
  if (a.get("out").empty()) throw UsageError("the out folder is needed", p.usage());
  read_export(tool, path, over, a.get("tool_name"), a.get("inlinks"));
  throw NotYetError("Storing an import as a crawl folder", "the import store");
}

}  // namespace

}  // namespace zelto::import

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_import", zelto::import::run, argc, argv);
}
