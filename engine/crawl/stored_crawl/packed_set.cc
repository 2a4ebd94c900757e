/*
 * Packs ascending distinct values as a first word and a bit stream of gaps, and reads them back.
 * The width and count are not stored here, so the caller must hand unpack() the same ones pack()
 * used.
 */
#include "packed_set.h"

#include <bit>

namespace zelto::checks {

unsigned packed_width(std::span<const std::uint32_t> values) {
  std::uint32_t widest = 0;
  // OR keeps the highest bit of the widest gap, which is all bit_width needs: 5, 6, 9 give 0 and
  // 2, so width 2.
  for (std::size_t i = 1; i < values.size(); ++i) widest |= values[i] - values[i - 1] - 1;
  return static_cast<unsigned>(std::bit_width(widest));
}

std::size_t packed_words(std::size_t n, unsigned width) {
  if (n == 0) return 0;
  return 1 + ((n - 1) * width + 31) / 32;
}

void pack(std::span<const std::uint32_t> values, unsigned width, std::vector<std::uint32_t>& into) {
  if (values.empty()) return;
  into.push_back(values[0]);
  std::uint64_t bits = 0;  // not yet written, lowest first
  unsigned held = 0;
  for (std::size_t i = 1; i < values.size(); ++i) {
    // At most 31 bits are held here and a gap adds at most 32, so 64 bits suffice.
    bits |= static_cast<std::uint64_t>(values[i] - values[i - 1] - 1) << held;
    held += width;
    if (held >= 32) {
      into.push_back(static_cast<std::uint32_t>(bits));
      bits >>= 32;
      held -= 32;
    }
  }
  if (held > 0) into.push_back(static_cast<std::uint32_t>(bits));
}

void unpack(const std::uint32_t* words, std::size_t n, unsigned width,
            std::vector<std::uint32_t>& out) {
  out.resize(n);
  if (n == 0) return;
  // Width 0 is set apart because shifting a 64-bit value by 64 is undefined.
  const std::uint64_t mask = width == 0 ? 0 : (~std::uint64_t{0} >> (64 - width));
  std::uint32_t value = words[0];
  out[0] = value;
  const std::uint32_t* next = words + 1;
  std::uint64_t bits = 0;
  unsigned held = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (held < width) {
      bits |= static_cast<std::uint64_t>(*next++) << held;
      held += 32;
    }
    value += static_cast<std::uint32_t>(bits & mask) + 1;
    bits >>= width;
    held -= width;
    out[i] = value;
  }
}

}  // namespace zelto::checks
