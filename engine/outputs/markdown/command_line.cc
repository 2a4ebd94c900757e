// The module's command line, `bridge -m zelto_markdown RUN OUT` (or RUN --out OUT), which
// prints the export result as one line of JSON, and the entry the engine
// host's "exportall make" calls with the folder it chose.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/c_text.h"
#include "core/options.h"
#include "core/text.h"
#include "folders/runs/made_files.h"
#include "markdown.h"

namespace zelto::markdown {

namespace {

// The folder the pages go into: OUT or --out, as the other exports' command
// lines take it. A name ending in ".md" is a file's (`--out pages.md` once
// made a folder pages.md), and the export writes a folder.
std::string out_folder(const Options& o, const OptionParser& p) {
  const auto word = o.maybe("folder");
  const auto option = o.maybe("out");
  if (word && option)
    throw UsageError("the output folder is named twice, as " + *word + " and as --out " + *option +
                         "; name it once",
                     p.usage());
  const std::string out = word ? *word : option.value_or("");
  if (out.empty())
    throw UsageError("the run folder and the output folder are both needed", p.usage());
  if (ascii_lower(out).ends_with(".md"))
    throw UsageError("the output " + out +
                         " names a Markdown file, but the export writes a folder of pages (a .md "
                         "file for each page and _index.md); name a folder, such as pages",
                     p.usage());
  return out;
}

int run(int argc, char** argv) {
  OptionParser p("zelto_markdown",
                 "Every stored HTML page of a crawl as Markdown with front matter, in a folder.");
  p.positional("run", "the crawl's run folder");
  p.positional("folder", "the folder the pages go into", true);
  p.option("--out", "the folder the pages go into (instead of the second word)");
  Options o = p.parse(argc, argv);
  const std::string run = o.get("run");
  if (run.empty())
    throw UsageError("the run folder and the output folder are both needed", p.usage());
  std::string line = to_json(export_run(run, out_folder(o, p))) + "\n";
  // Listed with the crawl's made files, as the window's Markdown exports are.
  runs::note_made(run, "markdown", loads(line));
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace

}  // namespace zelto::markdown

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_markdown", zelto::markdown::run, argc, argv);
}

// Exports the run folder run into folder. Sets *failed to 0 and returns the
// export result as JSON, or sets it to 1 and returns the failure's
// sentence. The caller frees the text.
extern "C" char* zelto_markdown_request(const char* run, const char* folder, int* failed) {
  try {
    std::string answer =
        zelto::markdown::to_json(zelto::markdown::export_run(run ? run : "", folder ? folder : ""));
    *failed = 0;
    return zelto::malloc_copy(answer);
  } catch (const std::exception& e) {
    *failed = 1;
    return zelto::malloc_copy(e.what());
  }
}
