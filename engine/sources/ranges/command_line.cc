// bridge -m zelto_ranges status|update [--into DIR]: the status of the
// twelve address lists, or a refresh of all of them with its outcome, as
// one JSON text.
#include <cstdio>

#include "core/errors.h"
#include "core/options.h"
#include "ranges.h"

namespace zelto::ranges {
namespace {

OptionParser parser() {
  OptionParser p("zelto_ranges", "Show or refresh the search and AI bots' address lists.");
  p.positional("cmd", "status or update");
  p.option("--into", "where the fresh lists go (ranges to refresh the shipped copies)");
  return p;
}

int run(int argc, char** argv) {
  auto p = parser();
  auto o = p.parse(argc, argv);
  auto cmd = o.get("cmd");
  if (cmd != "status" && cmd != "update")
    throw UsageError("argument cmd: invalid choice: '" + cmd + "' (choose from 'status', 'update')",
                     p.usage());
  Json value = cmd == "status" ? status() : update(o.get("into"));
  std::string text = dumps(value, {.indent = 1}) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace
}  // namespace zelto::ranges

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_ranges", zelto::ranges::run, argc, argv);
}
