// Pages longer than the part the checks parse (kPageLimit): what the cut
// leaves unjudgeable. An element still open where the reading stopped
// holds more than the parsed tree shows (a link whose text lies past the
// cut), so no check judges what it holds.
#pragma once

#include <string>
#include <unordered_set>

#include "crawl.h"

namespace zelto::checks {

// Whether the stored answer of u is longer than the part the checks parse.
bool over_limit(Crawl& c, const std::string& u);

// The elements of d still open at the end of its parsed part: the last
// node of the tree and its ancestors, by their libxml node.
std::unordered_set<const void*> open_at_cut(const crawl::Doc& d);

}  // namespace zelto::checks
