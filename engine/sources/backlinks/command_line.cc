// The backlinks job's command line: RUN --provider ID [--limit N].
#include <cstdio>

#include "backlinks.h"
#include "core/options.h"

namespace zelto::backlinks {

namespace {

// Errors are not caught here: a JobEnd thrown by job() leaves through this function to run_main,
// so the return of 0 is reached only when the job ran to its end.
int body(int argc, char** argv) {
  OptionParser p("zelto_backlinks", "Backlink metrics of a crawl's pages from one provider.");
  p.positional("run", "the run folder");
  p.option("--provider", "the provider to ask",
           {.required = true, .choices = {"ahrefs", "majestic", "moz", "semrush"}});
  p.option("--limit", "most URLs to ask about; 0 for all",
           {.default_value = "500", .type = OptionType::Int});
  Options o = p.parse(argc, argv);
  // The returned summary is dropped, as job() has already sent it through this callback as the
  // last line.
  job(o.get("run"), o.get("provider"), o.get_int("limit"), [](const std::string& s) {
    std::string line = s + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    // A piped stdout is block-buffered, so without the flush progress would arrive late.
    std::fflush(stdout);
  });
  return 0;
}

}  // namespace

}  // namespace zelto::backlinks

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_backlinks", zelto::backlinks::body, argc, argv);
}
