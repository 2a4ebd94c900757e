// Sorting the unsigned integers the near-duplicate check works on (shingle
// hashes, posting entries) by their bytes, lowest first: a few passes over
// the values instead of comparisons, a byte every value shares skipped.
// Short lists are left to std::sort, which wins below a few dozen values.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelto::checks::duplicates {

// from_byte > 0 sorts by the higher bytes only, keeping the order of values
// equal in them: the full order when the values come in ascending order of
// their lower bytes (a key above, an ascending count below).
template <typename T>
void radix_sort(std::vector<T>& values, std::size_t from_byte = 0) {
  constexpr std::size_t kBytes = sizeof(T);
  constexpr std::size_t kShortList = 64;
  if (values.size() <= kShortList) {
    std::stable_sort(values.begin(), values.end(),
                     [&](T a, T b) { return (a >> (8 * from_byte)) < (b >> (8 * from_byte)); });
    return;
  }
  // Every byte's counts in one pass (on the stack: this runs once a page).
  std::array<std::array<std::size_t, 256>, kBytes> counts{};
  for (T v : values) {
    for (std::size_t b = from_byte; b < kBytes; ++b) ++counts[b][(v >> (8 * b)) & 0xFF];
  }
  std::vector<T> spare(values.size());
  for (std::size_t b = from_byte; b < kBytes; ++b) {
    auto& c = counts[b];
    // All values share this byte: the pass would change nothing.
    if (c[(values.front() >> (8 * b)) & 0xFF] == values.size()) continue;
    std::size_t at = 0;
    for (auto& n : c) {
      const std::size_t here = n;
      n = at;
      at += here;
    }
    for (T v : values) spare[c[(v >> (8 * b)) & 0xFF]++] = v;
    values.swap(spare);
  }
}

}  // namespace zelto::checks::duplicates
