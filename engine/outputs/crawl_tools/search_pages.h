// Every stored HTML page of a run (status 200) with its search result, in
// crawl order, searched on several threads; shared by the source search and
// the saved extractions.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "zelto_crawltools.h"

namespace zelto::crawltools {

std::vector<std::pair<std::string, PageHit>> search_pages(const fs::path& run_dir, const Spec& spec,
                                                          unsigned threads);

}  // namespace zelto::crawltools
