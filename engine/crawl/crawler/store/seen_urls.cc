#include "store/seen_urls.h"

// xxHash compiled in from its header: no library loaded for one hash.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace zelto::crawl {

SeenUrls::Key SeenUrls::key_of(std::string_view url, std::size_t& part) {
  const XXH128_hash_t h = XXH3_128bits(url.data(), url.size());
  part = static_cast<std::size_t>(h.high64 >> 58);
  return {static_cast<std::uint32_t>(h.low64), static_cast<std::uint32_t>(h.low64 >> 32),
          static_cast<std::uint32_t>(h.high64 >> 26)};
}

std::size_t SeenUrls::slot_of(const Part& part, const Key& k) {
  // The low half of the digest scaled to the table's size (any size, not
  // only a power of two), then the next slots in turn.
  const std::size_t n = part.slots.size();
  std::size_t i = static_cast<std::size_t>((static_cast<unsigned __int128>(k.spread()) * n) >> 64);
  while (!part.slots[i].empty() && !(part.slots[i] == k)) i = i + 1 == n ? 0 : i + 1;
  return i;
}

void SeenUrls::grow(Part& part) {
  std::vector<Key> old;
  old.swap(part.slots);
  part.slots.assign(old.empty() ? kFirstSlots : old.size() + old.size() / 4, Key{});
  for (const Key& k : old)
    if (!k.empty()) part.slots[slot_of(part, k)] = k;
}

bool SeenUrls::contains(std::string_view url) const {
  std::size_t p = 0;
  const Key k = key_of(url, p);
  if (k.empty()) return zero_;
  const Part& part = parts_[p];
  return !part.slots.empty() && !part.slots[slot_of(part, k)].empty();
}

void SeenUrls::add(std::string_view url) {
  std::size_t p = 0;
  const Key k = key_of(url, p);
  if (k.empty()) {
    zero_ = true;
    return;
  }
  Part& part = parts_[p];
  std::size_t at = part.slots.empty() ? 0 : slot_of(part, k);
  if (!part.slots.empty() && !part.slots[at].empty()) return;  // met before
  if ((part.size + 1) * 8 > part.slots.size() * 7) {
    grow(part);
    at = slot_of(part, k);
  }
  part.slots[at] = k;
  ++part.size;
  ++size_;
}

}  // namespace zelto::crawl
