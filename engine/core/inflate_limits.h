// Caps on what inflating packed data (a gzip stream, a zip member, the
// parts of a workbook) may make, checked while inflating so that a small
// file claiming gigabytes costs no more memory than the cap.
#pragma once

#include <cstdint>
#include <string>

namespace zelto {

// Past `ratio_floor` inflated bytes, the inflated size may be at most
// `max_ratio` times the packed size (in whole times); it may never pass
// `max_bytes`.
struct InflateLimits {
  std::uint64_t max_bytes = 1ull << 30;
  std::uint64_t ratio_floor = 64ull << 20;
  std::uint64_t max_ratio = 200;
};

// True while `inflated` bytes made from `packed` bytes stay within the
// limits.
bool inflate_within(const InflateLimits& limits, std::uint64_t inflated, std::uint64_t packed);

// A size for a sentence: "1 GiB", "64 MiB", else "N bytes".
std::string size_words(std::uint64_t bytes);

}  // namespace zelto
