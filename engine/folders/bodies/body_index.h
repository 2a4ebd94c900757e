// Where each stored body lies in bodies.zst, by body hash: the lowercase
// hexadecimal SHA-1 of the body, kept as its 20 bytes in one sorted array
// (36 bytes an entry). A hash written any other way (an import's own key)
// is kept as it is written, apart.
//
//   BodyIndex index;
//   index.add(hash, offset, length);   // ... once per index line
//   index.seal();                      // before the first find
//   auto at = index.find(hash);        // (offset, length), or nullopt
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>
#include "core/name_hash.h"

namespace zelto::bodies {

class BodyIndex {
 public:
  using Place = std::pair<std::uint64_t, std::uint64_t>;  // offset, length

  // A later entry for a hash replaces the earlier one.
  void add(std::string_view hash, std::uint64_t offset, std::uint64_t length);
  // Sorts what add() gathered; find() needs it.
  void seal();
  std::optional<Place> find(std::string_view hash) const;
  // The distinct hashes held.
  std::size_t size() const { return sha1_.size() + others_.size(); }
  bool empty() const { return size() == 0; }

 private:
  using Sha1 = std::array<std::uint8_t, 20>;
  struct Entry {
    Sha1 sha1;
    std::uint64_t offset;
    std::uint64_t length;
  };
  static std::optional<Sha1> binary(std::string_view hash);

  std::vector<Entry> sha1_;
  NameMap<Place> others_;
};

}  // namespace zelto::bodies
