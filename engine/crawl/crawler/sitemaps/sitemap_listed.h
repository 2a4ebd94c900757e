// The page addresses a crawl's sitemaps list, normalised, in address order.
#pragma once

#include <string>
#include <vector>

#include "../store/store.h"

namespace zelto::crawl {

std::vector<std::string> sitemap_listed(Store& st);

}  // namespace zelto::crawl
