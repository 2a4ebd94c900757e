// Searching user and trap patterns in addresses with a bounded cost.
//
// Every search already runs under the regular-expression engine's match
// limit. On top of that only the first kSearchCap bytes of an address are
// searched: a hostile page can link an address of many kilobytes, and a
// pattern with back-references (the "repeating folder" trap) costs the
// square of the length. A pattern that gives up at the match limit counts
// as not found.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/regex.h"

namespace zelto::crawl {

constexpr std::size_t kSearchCap = 4096;

// The part of an address that patterns see: at most kSearchCap bytes, cut
// at a character boundary.
std::string_view searched_part(std::string_view address);

// True when the pattern is found in the searched part of the address.
bool pattern_found(const Regex& pattern, std::string_view address);

}  // namespace zelto::crawl
