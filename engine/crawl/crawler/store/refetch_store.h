// The store's side of a re-fetch: which stored URLs a re-fetch takes, and
// clearing what an earlier fetch of a URL left before the new one is
// written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "store.h"

namespace zelto::crawl {

// The stored URLs in a state: "failed" (no answer), "5xx" or "4xx" (the
// stored answer's status), in queue order. Throws Error for another
// word.
std::vector<std::string> stored_urls_in(Store& st, std::string_view which);

// Removes the response, headers, links and resources an earlier fetch of
// url wrote, in the caller's transaction.
void forget_fetch(Store& st, std::string_view url);

// The next at most n URLs of list from at on, moving at past them.
std::vector<std::string> next_refetch(const std::vector<std::string>& list, std::size_t& at,
                                      long long n);

}  // namespace zelto::crawl
