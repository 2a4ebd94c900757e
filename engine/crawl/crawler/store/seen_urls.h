// The addresses a crawl has met that its queue table already holds, kept in
// memory so a link to a known address (most links of a site) costs a hash
// lookup instead of a statement. Each address is kept as 102 bits of its
// 128-bit XXH3 digest: 12 bytes a URL however long, and two addresses
// share them with odds far below any hardware fault. The digests lie in
// kParts flat tables (open addressing, at most 7/8 full), a digest's table
// named by its top six bits; a full table grows by a quarter, one table at
// a time, so the set holds 14 to 18 bytes an address and growing never
// holds a second copy of the whole set (two million addresses: about 30 MB,
// where one table of 16-byte digests that doubled held 100 MB as it grew).
#pragma once

#include <array>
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
  // The digest's low 64 bits and the 32 below its top six, which name the
  // part; all zero marks a free slot.
  struct Key {
    std::uint32_t low = 0, mid = 0, high = 0;
    bool operator==(const Key&) const = default;
    bool empty() const { return low == 0 && mid == 0 && high == 0; }
    std::uint64_t spread() const { return (std::uint64_t{mid} << 32) | low; }
  };
  static_assert(sizeof(Key) == 12);
  struct Part {
    std::vector<Key> slots;  // an empty key marks a free slot
    std::size_t size = 0;    // keys in slots
  };
  static constexpr std::size_t kParts = 64;  // named by a digest's top six bits
  static constexpr std::size_t kFirstSlots = 16;
  // The key of a digest, and the part it lies in (by its top six bits).
  static Key key_of(std::string_view url, std::size_t& part);
  // The slot of part that holds k, or the empty slot where it would go.
  static std::size_t slot_of(const Part& part, const Key& k);
  static void grow(Part& part);

  std::array<Part, kParts> parts_;
  std::size_t size_ = 0;  // keys in the parts
  bool zero_ = false;     // the one digest that looks free was met
};

}  // namespace zelto::crawl
