/*
 * Tests inflated sizes against an absolute cap and a ratio to the packed size, and words sizes for
 * messages.
 */
#include "inflate_limits.h"

#include <algorithm>

namespace zelto {

bool inflate_within(const InflateLimits& limits, std::uint64_t inflated, std::uint64_t packed) {
  if (inflated > limits.max_bytes) return false;
  // A packed size of 0 divides as 1, so empty input cannot divide by zero.
  return inflated <= limits.ratio_floor ||
         inflated / std::max<std::uint64_t>(packed, 1) <= limits.max_ratio;
}

std::string size_words(std::uint64_t bytes) {
  if (bytes != 0 && bytes % (1ull << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes != 0 && bytes % (1ull << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace zelto
