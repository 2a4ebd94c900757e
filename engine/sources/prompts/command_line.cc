// bridge -m zelto_prompts models | run RUN [--names A,B] [--limit N] [--only RE]
#include <cstdio>

#include "core/errors.h"
#include "core/options.h"
#include "prompts.h"

namespace zelto::prompts {
namespace {

// Turns the command line into a call of models(), whose result goes to standard output as one JSON
// line, or of run(), whose options are gathered in a RunOptions first. The checks made here throw
// UsageError with this usage text before run() is called. The process enters through zelto_main,
// which passes main_of to run_main.
constexpr const char* USAGE =
    "usage: zelto_prompts models | run RUN [--names A,B] [--limit N] [--only PATTERN]";

int main_of(int argc, char** argv) {
  OptionParser p("zelto_prompts");
  p.positional("cmd", "models or run");
  p.positional("run", "the crawl's run folder", true);
  p.option("--names", "saved prompt names, separated by commas", {.default_value = ""});
  p.option("--limit", "most pages, 0 for every page",
           {.default_value = "100", .type = OptionType::Int});
  p.option("--only", "a pattern the page addresses must match", {.default_value = ""});
  auto o = p.parse(argc, argv);
  const std::string cmd = o.get("cmd");
  if (cmd == "models") {
    std::string line = dumps(models()) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return 0;
  }
  if (cmd != "run")
    throw UsageError("the command must be models or run, not \"" + cmd + "\"", USAGE);
  // The models command needs no folder, so its absence is checked only once that command has
  // returned.
  if (o.get("run").empty()) throw UsageError("run needs the crawl's run folder", USAGE);
  long long limit = o.get_int("limit");
  // Must come before the cast to an unsigned size below, where -1 would turn into an enormous
  // limit.
  if (limit < 0)
    throw UsageError("--limit must be 0 (every page) or more, not " + std::to_string(limit), USAGE);
  RunOptions r;
  const std::string names = o.get("names");
  std::size_t start = 0;
  // Empty pieces are skipped: "A,,B" gives A and B, and an empty option gives no names, for which
  // run() takes every saved prompt. Spaces beside a comma stay part of the name.
  while (start <= names.size()) {
    std::size_t comma = names.find(',', start);
    if (comma == std::string::npos) comma = names.size();
    if (comma > start) r.names.push_back(names.substr(start, comma - start));
    start = comma + 1;
  }
  r.limit = static_cast<std::size_t>(limit);
  r.only = o.get("only");
  run(o.get("run"), r);
  return 0;
}

}  // namespace
}  // namespace zelto::prompts

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_prompts", zelto::prompts::main_of, argc, argv);
}
