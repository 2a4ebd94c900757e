// The "sfcrawl URL [--config FILE] [--sync-jira]" job: a crawl made by
// another crawler on this computer. Zelto does not drive another crawler's
// program; such a crawl comes in through its export and Import a Crawl,
// which stores, grades and checks it as a crawl of its own. The job says
// so, and where to go instead, before it touches anything.
#include "core/errors.h"
#include "frame/job_frame.h"

namespace zelto::bridge {

JobOutcome run_sfcrawl(Job&) {
  throw Error(
      "Zelto does not run another crawler's program: crawl the site in Screaming Frog, export "
      "its Internal tab, then bring the export in with Import a Crawl, which checks it like a "
      "crawl of Zelto's own.");
}

}  // namespace zelto::bridge
