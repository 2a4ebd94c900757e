// The engine host's way to a site's subdomains (its word "subdomains"): it
// loads libzelto_crawl.so by name and asks zelto_subdomains.
#pragma once

extern "C" {

// The answer as JSON text (status 0) or one sentence (status 1), made with
// malloc and freed by the caller; `runs` is the runs folder whose crawls of
// the site add candidates. No exception leaves it.
char* zelto_subdomains(const char* site, const char* runs, int* status);

using ZeltoSubdomainsFn = char* (*)(const char*, const char*, int*);
}
