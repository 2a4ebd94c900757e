// The module's command line, `bridge -m zelto_markdown RUN OUT`, which
// prints the export result as one line of JSON, and the entry the engine
// host's "exportall make" calls with the folder it chose.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/c_text.h"
#include "core/options.h"
#include "folders/runs/made_files.h"
#include "markdown.h"

namespace zelto::markdown {

namespace {

int run(int argc, char** argv) {
  if (argc < 3 || argv[1][0] == '\0' || argv[2][0] == '\0') {
    throw UsageError("the run folder and the output folder are both needed",
                     "usage: zelto_markdown RUN OUT");
  }
  std::string line = to_json(export_run(argv[1], argv[2])) + "\n";
  // Listed with the crawl's made files, as the window's Markdown exports are.
  runs::note_made(argv[1], "markdown", loads(line));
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
