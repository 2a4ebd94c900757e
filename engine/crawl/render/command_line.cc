// The render job's command line: bridge -m zelto_render RUN [options].
#include <cstdio>

#include "core/options.h"
#include "render.h"

namespace {

// Parses the arguments, copies them into JobOptions and refuses bad values by throwing, so main()
// sees only values that passed the checks below.
int body(int argc, char** argv) {
  using namespace zelto;
  OptionParser p("zelto_render");
  p.positional("run", "the run folder");
  p.option("--sample", "", {.default_value = "0", .type = OptionType::Int});
  p.option("--per-group", "", {.default_value = "0", .type = OptionType::Int});
  p.option("--urls", "");
  p.option("--rps", "", {.default_value = "3", .type = OptionType::Float});
  p.option("--timeout", "", {.default_value = "20", .type = OptionType::Int});
  p.option("--workers", "", {.default_value = "2", .type = OptionType::Int});
  p.option("--settle", "", {.default_value = "5", .type = OptionType::Float});
  p.flag("--no-audit", "render only: no browser audits (axe-core, Tab, 320 px, zoom)");
  Options o = p.parse(argc, argv);
  render::JobOptions j;
  j.run = o.get("run");
  j.sample = o.get_int("sample");
  // Any count but 0 makes page_list() return the per-group choice, which then takes precedence
  // over --sample and --urls.
  j.group = o.get_int("per_group");
  // The field stays empty when the option is absent; page_list() then takes its pages from the
  // crawl database instead of a file.
  if (auto u = o.maybe("urls")) j.urls_file = *u;
  j.rps = o.get_float("rps");
  j.timeout = o.get_int("timeout");
  j.workers = o.get_int("workers");
  j.audit = !o.flag("no_audit");
  // Values the job cannot work with are refused before anything starts.
  if (j.workers < 1) {
    throw UsageError("--workers must be 1 or more: with " + std::to_string(j.workers) +
                         " no page could ever be rendered.",
                     p.usage());
  }
  // Written as a negation because NaN compares false with everything: `rps <= 0` would let it
  // through, while this form refuses it.
  if (!(j.rps > 0)) {
    throw UsageError("--rps must be above 0: the pages' requests need a rate to go out at.",
                     p.usage());
  }
  if (j.sample < 0) {
    throw UsageError("--sample must be 0 (every page) or a number of pages, not a negative number.",
                     p.usage());
  }
  if (j.timeout < 1) {
    throw UsageError("--timeout must be at least 1 second.", p.usage());
  }
  double settle = o.get_float("settle");
  if (settle < 0) throw UsageError("--settle cannot be negative.", p.usage());
  // The settle limit is a global and not part of JobOptions, so it must be set before main()
  // starts rendering; 2.5 seconds become 2500.
  render::SETTLE_MS = settle * 1000;
  render::main(j);
  return 0;
}

}  // namespace

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_render", body, argc, argv);
}
