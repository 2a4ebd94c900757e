// The ticket builder's command line, `bridge -m zelto_tickets RUN` (further
// words are ignored), and the entry the crawl job calls as its last step.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/options.h"
#include "tickets.h"

namespace zelto::tickets {

namespace {

int run(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '\0') {
    throw UsageError("the run folder is missing", "usage: zelto_tickets RUN");
  }
  Build b = build_tickets(argv[1]);
  std::fwrite(b.printout.data(), 1, b.printout.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace

}  // namespace zelto::tickets

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_tickets", zelto::tickets::run, argc, argv);
}

// The crawl job's ticket step: builds the tickets of run_dir. Returns 0 and
// the self-check record as JSON in answer, or 1 and the failure's sentence.
extern "C" int zelto_tickets_step(const char* run_dir, char* answer, std::size_t size) {
  std::string said;
  int status = 0;
  try {
    said = zelto::dumps(zelto::tickets::build_tickets(run_dir).checks);
  } catch (const std::exception& e) {
    said = e.what();
    status = 1;
  }
  std::snprintf(answer, size, "%s", said.c_str());
  return status;
}
