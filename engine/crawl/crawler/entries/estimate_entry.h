// The engine host's way to the estimate of a crawl (its word "estimate"): it
// loads libzelto_crawl.so by name and asks zelto_crawl_estimate.
#pragma once

extern "C" {

// The estimate as JSON text (status 0) or one sentence (status 1), made with
// malloc and freed by the caller. No exception leaves it.
char* zelto_crawl_estimate(const char* site, long long listed, const char* runs, int* status);

using ZeltoCrawlEstimateFn = char* (*)(const char*, long long, const char*, int*);
}
