// The job kinds of the engine host, one row each: the first command word,
// the function that runs the job inside the frame (null while this engine
// does not have that kind yet), and whether the job holds one of the
// "Crawls at Once" slots.
#include "job_frame.h"

namespace zelto::bridge {

JobOutcome run_testjob(Job& job);  // job_test.cc
JobOutcome run_crawl(Job& job);    // run_crawl.cc
JobOutcome run_resume(Job& job);   // run_crawl.cc

const std::vector<JobKind>& job_kinds() {
  static const std::vector<JobKind> KINDS = {
      {"crawl", run_crawl, true},
      {"resume", run_resume, true},
      {"import", nullptr, false},
      {"refetch", nullptr, false},
      {"recheck", nullptr, false},
      {"aireview", nullptr, false},
      {"botview", nullptr, false},
      {"logs", nullptr, false},
      {"backlinks", nullptr, false},
      {"prompts", nullptr, false},
      {"send", nullptr, false},
      {"sync", nullptr, false},
      {"share", nullptr, false},
      {"install", nullptr, false},
      {"link", nullptr, false},
      {"publish", nullptr, false},
      {"sfcrawl", nullptr, false},
      // Stands in for a crawl in the engine's own tests: steps, naps and
      // signal handling without touching the network.
      {"testjob", run_testjob, true},
  };
  return KINDS;
}

const JobKind* find_job_kind(std::string_view word) {
  for (const JobKind& kind : job_kinds()) {
    if (kind.name == word) return &kind;
  }
  return nullptr;
}

}  // namespace zelto::bridge
