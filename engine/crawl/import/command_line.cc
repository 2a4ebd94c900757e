// The module's command line: zelto_import TOOL EXPORT [OUT] reads another
// crawler's export; with --preview it prints how a table export's columns
// are matched and stops.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/c_text.h"
#include "core/clock.h"
#include "core/options.h"
#include "core/url_split.h"
#include "crawl/crawler/crawler.h"
#include "import.h"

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

// The record as indented JSON, without the members named.
std::string indented(const Json& record, const std::vector<std::string>& left_out) {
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
  if (!given.empty()) return crawl::normalize(given);
  if (result.rows.empty()) {
    throw ExportError(base_name(path) +
                      " gave no pages, so the site's address cannot be taken from it: give the "
                      "site with --site, or check that the export lists the crawled pages.");
  }
  std::string first = result.rows.front().url.value_or("");
  UrlSplit parts = url_split(first);
  return crawl::normalize(parts.scheme + "://" + parts.netloc + "/");
}

using OutFolder = std::function<std::filesystem::path(const std::optional<std::string>& site)>;

// One import: read, store, grade when asked; prints the ledger (and grade)
// and the seconds. `out_for` gives the run folder once the site is known.
int import_with(const Options& a, const OutFolder& out_for) {
  double t0 = now();
  std::string tool = a.get("tool");
  std::string map_text = a.get("map");
  Json over = map_text.empty() ? Json(nullptr) : loads(map_text);
  std::string path = a.get("export");
  if (a.flag("preview")) {
    print_line(dumps(preview(path, over, tool)));
    return 0;
  }
  ImportResult result = read_export(tool, path, over, a.get("tool_name"), a.get("inlinks"));
  // What the reading mended is said as the job's notes, which the terminal
  // and the window show beside the import's summary.
  for (const std::string& note : result.meta.notes) print_line("@NOTE\timport\t" + note);
  std::optional<std::string> site = start_address(a.get("site"), result, path);
  std::string given_date = a.get("export_date");
  if (!given_date.empty()) {
    result.meta.export_date = given_date + " (given by the user; the export carries no date)";
  }
  std::filesystem::path out = out_for(site);
  Json led = store(result, out, site, path);
  print_line(indented(led, {"sitemap_only", "crawl_only"}));
  if (a.flag("grade")) {
    Json g = grade(out, site, a.get_float("rps", 2.0));
    print_line(indented(g, {"evidence"}));
  }
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "seconds %.1f", now() - t0);
  print_line(seconds);
  return 0;
}

Options parse_words(int argc, char** argv) {
  OptionParser p = parser();
  Options a = p.parse(argc, argv);
  std::vector<std::string> choices = tool_names();
  std::string tool = a.get("tool");
  if (std::find(choices.begin(), choices.end(), tool) == choices.end()) {
    std::string listed;
    for (const std::string& c : choices) listed += (listed.empty() ? "'" : ", '") + c + "'";
    throw UsageError("argument tool: invalid choice: '" + tool + "' (choose from " + listed + ")",
                     p.usage());
  }
  return a;
}

int run(int argc, char** argv) {
  Options a = parse_words(argc, argv);
  if (!a.flag("preview") && a.get("out").empty()) {
    throw UsageError("the out folder is needed", parser().usage());
  }
  return import_with(
      a, [&](const std::optional<std::string>&) { return std::filesystem::path(a.get("out")); });
}

void copy_sentence(const std::string& text, char* out, std::size_t cap) {
  if (cap == 0) return;
  std::size_t n = std::min(text.size(), cap - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

}  // namespace zelto::import

// The engine host's import job: the module's command line without its run
// folder, which `open_run` gives (the folder's path) once the site's start
// address is known ("" when none could be had). 0: imported; 1: failed, 3: imported but grading is
// not available yet; `error` then holds the sentence.
extern "C" int zelto_import_job(int argc, char** argv,
                                const char* (*open_run)(void* ctx, const char* site), void* ctx,
                                char* error, std::size_t cap) {
  using namespace zelto::import;
  try {
    zelto::Options a = parse_words(argc, argv);
    return import_with(a, [&](const std::optional<std::string>& site) {
      const char* dir = open_run(ctx, site ? site->c_str() : "");
      if (!dir) throw zelto::Error("The run folder of the import could not be opened.");
      return std::filesystem::path(dir);
    });
  } catch (const zelto::NotYetError& e) {
    copy_sentence(e.what(), error, cap);
    return 3;
  } catch (const zelto::UsageError& e) {
    copy_sentence(e.what(), error, cap);
    return 2;
  } catch (const std::exception& e) {
    copy_sentence(e.what(), error, cap);
    return 1;
  }
}

// The engine host's import preview: the answer JSON, or the failure's
// sentence; `failed` says which. The text is malloc'd for the caller to free.
extern "C" char* zelto_import_preview(const char* path, const char* map_text, int* failed) {
  using namespace zelto::import;
  std::string text;
  try {
    std::string map = map_text ? map_text : "";
    zelto::Json over = map.empty() ? zelto::Json(nullptr) : zelto::loads(map);
    text = zelto::dumps(preview(path, over));
    *failed = 0;
  } catch (const std::exception& e) {
    text = e.what();
    *failed = 1;
  }
  char* out = zelto::malloc_copy(text);
  return out;
}

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_import", zelto::import::run, argc, argv);
}
