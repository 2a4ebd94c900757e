// Sorted sets of distinct 32-bit values (a page's smallest shingles, a
// page's link targets) packed as their first value and then each gap, less
// one, in as many bits as the widest gap needs: the 64 smallest of a page's
// shingles stand a few million apart, so a gap takes 20 to 26 bits where a
// value takes 32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zelto::checks {

// The bits each gap of values takes (0 when they follow one another).
unsigned packed_width(std::span<const std::uint32_t> values);
// The words n values packed at width take.
std::size_t packed_words(std::size_t n, unsigned width);
// Appends values packed at width to into.
void pack(std::span<const std::uint32_t> values, unsigned width, std::vector<std::uint32_t>& into);
// The n values packed at width from words, into out (replacing what it held).
void unpack(const std::uint32_t* words, std::size_t n, unsigned width,
            std::vector<std::uint32_t>& out);

}  // namespace zelto::checks
