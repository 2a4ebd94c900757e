#include "store/seen_urls.h"

// xxHash compiled in from its header: no library loaded for one hash.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace zelto::crawl {

SeenUrls::Key SeenUrls::key_of(std::string_view url) {
  const XXH128_hash_t h = XXH3_128bits(url.data(), url.size());
  return {h.low64, h.high64};
}

bool SeenUrls::contains(std::string_view url) const {
  return keys_.contains(key_of(url));
}

void SeenUrls::add(std::string_view url) {
  keys_.insert(key_of(url));
}

}  // namespace zelto::crawl
