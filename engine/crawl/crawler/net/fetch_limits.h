// Limits of the fetcher read once from the environment: a variable unset or
// empty gives the default; any other value must be a whole number.
#pragma once

#include <string_view>

namespace zelto::crawl {

// Reads one limit; throws zelto::Error naming the variable when its value
// is not a whole number.
long long env_limit(std::string_view name, long long fallback);

// Longest wait for the internet connection to come back, in seconds
// (ZELTO_OFFLINE_MAX, 1800).
long long offline_max();
// Refused answers in a row that end the crawl (ZELTO_REFUSALS, 6).
long long refusal_limit();
// Failed requests in a row that test the connection (ZELTO_FAILURES, 10).
long long failure_limit();
// The back-off before a page's next try, in percent of the usual waits
// (ZELTO_BACKOFF_PERCENT, 100); tests shorten it.
long long backoff_percent();
// Seconds one request of a page or of robots.txt may take
// (ZELTO_FETCH_TIMEOUT, 20); tests shorten it.
long long fetch_timeout();

}  // namespace zelto::crawl
