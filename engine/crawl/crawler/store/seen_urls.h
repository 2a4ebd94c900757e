// The addresses a crawl has met that its queue table already holds, kept in
// memory so a link to a known address (most links of a site) costs a hash
// lookup instead of a statement. Each address is kept as its 128-bit XXH3
// digest: a few bytes a URL however long, and two addresses share a digest
// with odds far below any hardware fault. The digests lie in one flat
// table (open addressing, at most 7/8 full): 18 to 37 bytes an address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zelto::crawl {

class SeenUrls {
 public:
  bool contains(std::string_view url) const;
  void add(std::string_view url);
  std::size_t size() const { return size_ + (zero_ ? 1 : 0); }

 private:
  struct Key {
    std::uint64_t low = 0, high = 0;
    bool operator==(const Key&) const = default;
    bool empty() const { return low == 0 && high == 0; }
  };
  static constexpr std::size_t kFirstSlots = 1024;
  static Key key_of(std::string_view url);
  // The slot that holds k, or the empty slot where it would go.
  std::size_t slot_of(const Key& k) const;
  void grow();

  std::vector<Key> slots_;  // an empty key marks a free slot
  std::size_t size_ = 0;    // keys in slots_
  bool zero_ = false;       // the one digest that looks free was met
};

}  // namespace zelto::crawl
