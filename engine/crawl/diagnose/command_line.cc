// The module's command line: zelto_diagnose RUN_FOLDER prints the answer as
// indented JSON, non-ASCII escaped.
#include <cstdio>

#include "core/errors.h"
#include "core/options.h"
#include "diagnose.h"

namespace zelto::diagnose {

namespace {

int run(int argc, char** argv) {
  if (argc < 2) {
    throw UsageError(
        "Give the run folder of a crawl to diagnose, such as \"zelto_diagnose "
        "~/.local/share/zelto/runs/example.com/2026-01-01T10-00-00\".",
        "usage: zelto_diagnose RUN_FOLDER");
  }
  Json answer = diagnose(argv[1]);
  DumpOptions options;
  options.indent = 1;
  options.item_separator = ",";
  std::string text = dumps(answer, options) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace

}  // namespace zelto::diagnose

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_diagnose", zelto::diagnose::run, argc, argv);
}
