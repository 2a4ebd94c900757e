// bridge -m zelto_botview RUN [--sample N] [--rps R]: the AI bot view of
// one crawl, the sample held to 1..200 pages and the rate to 0.2..3
// requests a second.
#include <algorithm>

#include "botview.h"
#include "core/options.h"

namespace zelto::botview {
namespace {

constexpr long long MIN_SAMPLE = 1, MAX_SAMPLE = 200;
constexpr double MIN_RPS = 0.2, MAX_RPS = 3.0;

int run(int argc, char** argv) {
  OptionParser p("zelto_botview");
  p.positional("run", "the crawl's run folder");
  p.option("--sample", "how many pages to ask for",
           {.default_value = "20", .type = OptionType::Int});
  p.option("--rps", "requests a second", {.default_value = "3", .type = OptionType::Float});
  auto o = p.parse(argc, argv);
  long long n = std::clamp(o.get_int("sample"), MIN_SAMPLE, MAX_SAMPLE);
  double rps = std::min(std::max(o.get_float("rps"), MIN_RPS), MAX_RPS);
  main(o.get("run"), static_cast<std::size_t>(n), rps);
  return 0;
}

}  // namespace
}  // namespace zelto::botview

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_botview", zelto::botview::run, argc, argv);
}
