// The page addresses a crawl's sitemaps list, normalised, in the order of
// the addresses as listed. Read from the crawl database one at a time, so
// a site of any size is never held in memory; an address two listed forms
// normalise to is given once for each form.
#pragma once

#include <functional>
#include <string>

#include "../store/store.h"

namespace zelto::crawl {

void each_sitemap_listed(Store& st, const std::function<void(std::string)>& fn);

}  // namespace zelto::crawl
