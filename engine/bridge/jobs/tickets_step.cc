#include "tickets_step.h"

#include <cstdio>
#include <vector>

#include "core/errors.h"
#include "frame/module_entry.h"

namespace zelto::bridge {

namespace {

using ZeltoTicketsStepFn = int (*)(const char*, char*, std::size_t);

constexpr std::size_t ANSWER_BYTES = 4096;

constexpr const char* kChecksEnded =
    "the checks were stopped before they ended; the tickets are built when the checks run again";

}  // namespace

std::string run_tickets_step(Job& job, int step, int steps) {
  if (job.leave_step("Tickets")) return "skipped";
  // A stop ended the checks, which then kept no findings: tickets
  // built on none would close every ticket the site has open.
  if (job.end_checks()) {
    job.tag("@SKIPPED", {"Tickets", kChecksEnded});
    return "skipped";
  }
  job.step(step, steps, "Tickets");
  std::vector<char> answer(ANSWER_BYTES, '\0');
  try {
    auto entry = module_entry_as<ZeltoTicketsStepFn>("libzelto_tickets.so", "zelto_tickets_step",
                                                     "ticket module", "ticket step entry");
    if (entry(job.run_dir().c_str(), answer.data(), answer.size()) == 0) return "done";
  } catch (const Error& e) {
    std::snprintf(answer.data(), answer.size(), "%s", e.what());
  }
  job.tag("@NOTE", {"tickets", answer.data()});
  return "failed";
}

}  // namespace zelto::bridge
