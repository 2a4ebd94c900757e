// How much of an HTML body is parsed: its first 2 MB, where Googlebot
// stops reading an HTML file. The crawl reads a page's links, head and
// rendering need from that part and the audit's checks parse the same part,
// so a page of tens of megabytes costs the memory a 2 MB page costs (the
// tree of a 45 MB page took several hundred megabytes). The body itself is
// stored whole (up to the fetch limit) for the checks that read it raw.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/byte_units.h"

namespace zelto::crawl {

inline constexpr std::size_t kPageLimit = 2 * MiB;

// The part of body that is parsed: all of it up to kPageLimit bytes, else
// its first kPageLimit bytes, less the start of a UTF-8 character cut in
// two (a UTF-16 text is cut between code units).
std::string_view page_head(std::string_view body, std::string_view encoding);

}  // namespace zelto::crawl
