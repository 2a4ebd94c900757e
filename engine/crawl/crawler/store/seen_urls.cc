#include "store/seen_urls.h"

// xxHash compiled in from its header: no library loaded for one hash.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace zelto::crawl {

SeenUrls::Key SeenUrls::key_of(std::string_view url) {
  const XXH128_hash_t h = XXH3_128bits(url.data(), url.size());
  return {h.low64, h.high64};
}

std::size_t SeenUrls::slot_of(const Key& k) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>(k.low) & mask;
  while (!slots_[i].empty() && !(slots_[i] == k)) i = (i + 1) & mask;
  return i;
}

void SeenUrls::grow() {
  std::vector<Key> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? kFirstSlots : old.size() * 2, Key{});
  for (const Key& k : old)
    if (!k.empty()) slots_[slot_of(k)] = k;
}

bool SeenUrls::contains(std::string_view url) const {
  const Key k = key_of(url);
  if (k.empty()) return zero_;
  return !slots_.empty() && !slots_[slot_of(k)].empty();
}

void SeenUrls::add(std::string_view url) {
  const Key k = key_of(url);
  if (k.empty()) {
    zero_ = true;
    return;
  }
  std::size_t at = slots_.empty() ? 0 : slot_of(k);
  if (!slots_.empty() && !slots_[at].empty()) return;  // met before
  if ((size_ + 1) * 8 > slots_.size() * 7) {
    grow();
    at = slot_of(k);
  }
  slots_[at] = k;
  ++size_;
}

}  // namespace zelto::crawl
