// The job kinds of the engine host, one row each: the first command word,
// the function that runs the job inside the frame (null while this engine
// does not have that kind yet), and whether the job holds one of the
// "Crawls at Once" slots.
#include "frame/job_frame.h"

namespace zelto::bridge {

JobOutcome run_testjob(Job& job);    // job_test.cc
JobOutcome run_crawl(Job& job);      // run_crawl.cc
JobOutcome run_resume(Job& job);     // run_crawl.cc
JobOutcome run_recheck(Job& job);    // run_recheck.cc
JobOutcome run_refetch(Job& job);    // run_refetch.cc
JobOutcome run_aireview(Job& job);   // run_aireview.cc
JobOutcome run_import(Job& job);     // run_import.cc
JobOutcome run_logs(Job& job);       // run_logs.cc
JobOutcome run_sync(Job& job);       // run_sync.cc
JobOutcome run_backlinks(Job& job);  // run_backlinks.cc
JobOutcome run_send(Job& job);       // run_send.cc
JobOutcome run_share(Job& job);      // run_share.cc
JobOutcome run_install(Job& job);    // run_share.cc
JobOutcome run_botview(Job& job);    // run_botview.cc
JobOutcome run_prompts(Job& job);    // run_prompts.cc
JobOutcome run_link(Job& job);       // run_link.cc
JobOutcome run_publish(Job& job);    // run_link.cc
JobOutcome run_sfcrawl(Job& job);    // run_sfcrawl.cc

const std::vector<JobKind>& job_kinds() {
  static const std::vector<JobKind> KINDS = {
      {"crawl", run_crawl, true},
      {"resume", run_resume, true},
      {"import", run_import, false},
      {"refetch", run_refetch, false},
      {"recheck", run_recheck, false},
      {"aireview", run_aireview, false},
      {"botview", run_botview, false},
      {"logs", run_logs, false},
      {"backlinks", run_backlinks, false},
      {"prompts", run_prompts, false},
      {"share", run_share, false},
      {"install", run_install, false},
      {"send", run_send, false},
      {"sync", run_sync, false},
      {"link", run_link, false},
      {"publish", run_publish, false},
      {"sfcrawl", run_sfcrawl, false},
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
