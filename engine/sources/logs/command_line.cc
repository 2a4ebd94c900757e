// bridge -m zelto_logs RUN LOG [--rdns]: the server log analysis of one
// crawl; its progress lines, logs.json in the run folder, then the summary.
#include <cstdio>

#include "core/errors.h"
#include "core/options.h"
#include "logs.h"

namespace zelto::logs {
namespace {

int run(int argc, char** argv) {
  OptionParser p("zelto_logs");
  p.positional("run", "the crawl's run folder");
  p.positional("log", "the server log file (plain, gzip or zip)");
  p.flag("--rdns",
         "also accept Google and Microsoft addresses whose reverse DNS name is theirs and points "
         "back (asks the DNS resolver)");
  auto o = p.parse(argc, argv);
  auto log = o.get("log");
  if (!std::filesystem::is_regular_file(log))
    throw Error("no such file: " + log + " (name a log file, plain, gzip or zip, not a folder).");
  Json summary = analyse(o.get("run"), log, {.use_dns = o.flag("rdns")});
  std::string text = dumps(summary, {.indent = 1}) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace
}  // namespace zelto::logs

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_logs", zelto::logs::run, argc, argv);
}
