// The engine host's way into the AI review: the crawl chain and the review
// job load libzelto_checks.so by name and call zelto_checks_review on a
// finished run folder. The audit itself runs as `bridge -m zelto_checks`,
// a process the job can end.
#pragma once

#include <atomic>
#include <cstddef>

extern "C" {

struct ZeltoChecksHooks {
  void* ctx;
  // Out: on failure, the sentence that says why.
  char answer[4096];
  // The job's count of stop signals (the AI review ends a model call in
  // flight on the first one); may be null.
  const std::atomic<int>* stops;
};

// The AI review of a stored crawl (the checks that rest on the AI reader,
// replacing their earlier results). A stop ends the model call in flight and
// the review stores what was read: status 0, or 3 when it was stopped; 1
// when it failed.
int zelto_checks_review(const char* run, ZeltoChecksHooks* hooks);

using ZeltoChecksJobFn = int (*)(const char*, ZeltoChecksHooks*);
}
