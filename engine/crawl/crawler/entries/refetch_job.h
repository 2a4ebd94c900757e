// The engine host's way into a re-fetch: the refetch job loads
// libzelto_crawl.so by name and calls zelto_refetch_job on a stored crawl
// with the set of URLs to fetch again and the job's steering.
#pragma once

#include <cstddef>

#include "crawl_job.h"

extern "C" {

// which: "failed", "5xx" or "4xx" (the stored URLs in that state, urls
// empty) or "list" (the n addresses of urls, each of the crawl's site).
// The URLs are fetched again with the run's agent, rate, fetch mode and
// robots rules; their stored answers, headers, bodies and links are
// replaced batch by batch and the crawl's ledger written again. begin is
// called with hooks->ctx and the number of URLs once the set was accepted,
// before anything is written.
// Status 0: done (possibly stopped safely), answer holds
// {"refetched": n, "stopped": text}; 1: it failed (answer holds the
// sentence); 2: the set of URLs was refused and nothing was changed.
int zelto_refetch_job(const char* run_dir, const char* which, const char* const* urls,
                      std::size_t n, void (*begin)(void* ctx, std::size_t urls),
                      ZeltoCrawlHooks* hooks);

using ZeltoRefetchJobFn = int (*)(const char*, const char*, const char* const*, std::size_t,
                                  void (*)(void*, std::size_t), ZeltoCrawlHooks*);
}
