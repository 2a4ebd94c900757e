// The module's command line: zelto_import TOOL EXPORT [OUT] reads another
// crawler's export; with --preview it prints how a table export's columns
// are matched and stops.
#include <cstdio>

#include "address/url.h"
#include "core/clock.h"
#include "core/options.h"
#include "core/url_split.h"
#include "zelto_import.h"

namespace zelto::import {

namespace {

// The out folder is optional to the parser because --preview needs none; run asks for it itself.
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

// The record as indented JSON, without the members named.
std::string indented(const Json& record, const std::vector<std::string>& left_out) {
  // Works on a copy, so the caller's record keeps the members erased here.
  Json shown = record;
  for (const std::string& name : left_out) shown.erase(name);
  DumpOptions options;
  options.indent = 1;
  options.item_separator = ",";
  return dumps(shown, options);
}

// The site's start address: the one given, else the root of the first
// page's address; nothing when it cannot be normalised.
std::optional<std::string> start_address(const std::string& given, const ImportResult& result,
                                         const std::string& path) {
  // A given site is used even when the export has no pages; only the derived address needs a first
  // row.
  if (!given.empty()) return crawl::normalize(given);
  if (result.rows.empty()) {
    throw ExportError(base_name(path) +
                      " gave no pages, so the site's address cannot be taken from it: give the "
                      "site with --site, or check that the export lists the crawled pages.");
  }
  std::string first = result.rows.front().url.value_or("");
  // Keeps just the scheme and the host part: a first page at /shop/a?x=1 gives "/" on the same
  // host, with its port if it names one.
  UrlSplit parts = url_split(first);
  return crawl::normalize(parts.scheme + "://" + parts.netloc + "/");
}

int run(int argc, char** argv) {
  OptionParser p = parser();
  Options a = p.parse(argc, argv);
  std::string tool = a.get("tool");
  std::vector<std::string> choices = tool_names();
  // Checked ahead of the preview branch, so --preview needs a known tool too. The message lists
  // the choices quoted, as in 'a', 'b'.
  if (std::find(choices.begin(), choices.end(), tool) == choices.end()) {
    std::string listed;
    for (const std::string& c : choices) listed += (listed.empty() ? "'" : ", '") + c + "'";
    throw UsageError("argument tool: invalid choice: '" + tool + "' (choose from " + listed + ")",
                     p.usage());
  }
  double t0 = now();
  std::string map_text = a.get("map");
  // Without --map, over is a JSON null, not an empty object; text that is given is parsed before
  // the export is read.
  Json over = map_text.empty() ? Json(nullptr) : loads(map_text);
  std::string path = a.get("export");
  if (a.flag("preview")) {
    print_line(dumps(preview(path, over, tool)));
    return 0;
  }
  // Asked only after the preview has returned and before the export is read, so a missing folder
  // costs no import work.
  if (a.get("out").empty()) throw UsageError("the out folder is needed", p.usage());
  ImportResult result = read_export(tool, path, over, a.get("tool_name"), a.get("inlinks"));
  // Settled before store is called, so an export without pages and without --site throws with
  // nothing stored.
  std::optional<std::string> site = start_address(a.get("site"), result, path);
  std::string given_date = a.get("export_date");
  if (!given_date.empty()) {
    result.meta.export_date = given_date + " (given by the user; the export carries no date)";
  }
  Json led = store(result, a.get("out"), site, path);
  print_line(indented(led, {"sitemap_only", "crawl_only"}));
  if (a.flag("grade")) {
    throw NotYetError("Grading an import against the live site", "the import grader");
  }
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "seconds %.1f", now() - t0);
  print_line(seconds);
  return 0;
}

}  // namespace

}  // namespace zelto::import

// C linkage keeps the name zelto_main unmangled for its caller. The run function returns 0 or
// throws, so its failures leave it as exceptions, not as exit codes.
extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_import", zelto::import::run, argc, argv);
}
