// The addresses a crawl has met that its queue table already holds, kept in
// memory so a link to a known address (most links of a site) costs a hash
// lookup instead of a statement. Each address is kept as its 128-bit XXH3
// digest: a few bytes a URL however long, and two addresses share a digest
// with odds far below any hardware fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_set>

namespace zelto::crawl {

class SeenUrls {
 public:
  bool contains(std::string_view url) const;
  void add(std::string_view url);
  std::size_t size() const { return keys_.size(); }

 private:
  struct Key {
    std::uint64_t low, high;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const { return static_cast<std::size_t>(k.low); }
  };
  static Key key_of(std::string_view url);

  std::unordered_set<Key, KeyHash> keys_;
};

}  // namespace zelto::crawl
