// The command line: bridge -m zelto_fetch RUN [--hosts …] [--indexnow-key K] [--rps N].
#include <cstdio>
#include <cstdlib>

#include "after_crawl.h"
#include "core/options.h"
#include "core/text.h"

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

int body(int argc, char** argv) {
  using namespace zelto;
  OptionParser p("zelto_fetch");
  p.positional("run", "the run folder");
  p.option("--hosts", "other host names of this site, comma separated, with http:// or https://",
           {.default_value = env("ZELTO_HOSTS")});
  p.option("--indexnow-key", "", {.default_value = env("ZELTO_INDEXNOW_KEY")});
  p.option("--rps", "", {.default_value = "3", .type = OptionType::Float});
  Options o = p.parse(argc, argv);
  fetch::RunOptions r;
  r.run = o.get("run");
  r.hosts = fetch::split_hosts(o.get("hosts"));
  r.key = strip(o.get("indexnow_key"));
  r.rps = o.get_float("rps");
  // A rate of 0 would divide by zero and a negative one would never wait.
  if (!(r.rps > 0)) {
    throw UsageError(
        "--rps must be above 0: it is the most requests per second any one host "
        "gets, and " +
            o.get("rps") + " paces nothing.",
        p.usage());
  }
  std::string line = fetch::main(r);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_fetch", body, argc, argv);
}
