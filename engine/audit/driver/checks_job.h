// The engine host's way into the audit: the crawl chain loads
// libzelto_checks.so by name and calls zelto_checks_job on a finished run
// folder, with the job's own stop test (a second stop ends the checks).
#pragma once

#include <atomic>
#include <cstddef>

extern "C" {

struct ZeltoChecksHooks {
  void* ctx;
  // Non-zero once the checks should end (the job's second stop).
  int (*end_checks)(void* ctx);
  // Out: on failure, the sentence that says why.
  char answer[4096];
  // The job's count of stop signals (the AI review ends a model call in
  // flight on the first one); may be null.
  const std::atomic<int>* stops;
  // Who stopped the checks, for the sentence of a stop ("by the user" when
  // null).
  void (*stop_words)(void* ctx, char* buf, std::size_t size);
};

// Status 0: the audit ran to its end; 3: it was stopped (the findings of
// an earlier audit of the run are kept, and answer says whether there was
// one); 1: it failed (answer holds the sentence).
int zelto_checks_job(const char* run, ZeltoChecksHooks* hooks);

// The AI review of a stored crawl (the checks that rest on the AI reader,
// replacing their earlier results). A stop ends the model call in flight and
// the review stores what was read: status 0, or 3 when it was stopped; 1
// when it failed.
int zelto_checks_review(const char* run, ZeltoChecksHooks* hooks);

using ZeltoChecksJobFn = int (*)(const char*, ZeltoChecksHooks*);
}
