#include "clarity_step.h"

#include "sources/clarity/clarity.h"

namespace zelto::bridge {

bool clarity_connected(const std::string& start) {
  std::string host = clarity::bare_host(start);
  return !host.empty() && clarity::token_for(host).has_value();
}

Json run_clarity_as_step(Job& job, int step, int steps) {
  if (job.leave_step("Microsoft Clarity")) return "skipped";
  job.step(step, steps, "Microsoft Clarity");
  try {
    return clarity::crawl(job.run_dir());
  } catch (const Error& e) {
    job.tag("@NOTE",
            {"clarity", std::string("Microsoft Clarity's visits were not read: ") + e.what()});
    return "failed";
  }
}

}  // namespace zelto::bridge
