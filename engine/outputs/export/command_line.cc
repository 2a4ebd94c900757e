// The module's command line, `bridge -m zelto_export RUN DEST [--out DIR]`
// or `--list`, which prints the export result (or the destination list) as
// JSON indented by one blank; and the entry the engine host's export,
// drives and server words call in its own process.
#include <cstdio>
#include <iostream>

#include "core/c_text.h"
#include "core/options.h"
#include "export.h"
#include "folders/paths/paths.h"
#include "folders/runs/made_files.h"

namespace zelto::xport {

namespace {

int run(int argc, char** argv) {
  std::string downloads = paths::downloads_dir(false);
  OptionParser p("zelto_export", "Export a crawl run for a work tool.");
  p.positional("run", "the run folder", true);
  p.positional("dest", "the destination's id", true);
  p.option("--out", "the folder to write into", {.default_value = downloads});
  p.flag("--list", "print the destinations instead of exporting");
  Options o = p.parse(argc, argv);
  Json answer;
  if (o.flag("list")) {
    answer = destinations();
  } else {
    if (o.get("dest").empty()) {
      export_run(o.get("run"), "", o.get("out"));  // stops with the known ids
    }
    if (o.get("run").empty()) throw StopError("Name the crawl's run folder to export.");
    answer = export_run(o.get("run"), o.get("dest"), o.get("out"));
    // Listed with the crawl's made files, as the window's exports are.
    runs::note_made(o.get("run"), "export:" + o.get("dest"), answer);
  }
  std::string text = dumps(answer, {.indent = 1, .item_separator = ","}) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace

}  // namespace zelto::xport

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_export", zelto::xport::run, argc, argv);
}

// words_json: the host's words as a JSON list (the run as a full path);
// input: the request's standard input. The answer's JSON, or the sentence
// of what failed with *status 1 (3 for a capability not built yet).
extern "C" char* zelto_export_request(const char* words_json, const char* input, int* status) {
  char* text = zelto::entry_answer(status, "The export module failed without a sentence.", [&] {
    zelto::Json w = zelto::loads(words_json ? words_json : "[]");
    std::vector<std::string> words;
    for (const auto& x : w) words.push_back(x.get<std::string>());
    return zelto::xport::host_request(words, input ? input : "");
  });
  return text;
}
