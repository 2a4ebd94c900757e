#include "address_table.h"

#include <functional>
#include "core/name_hash.h"

namespace zelto::checks {

namespace {

std::uint64_t hash_of(std::string_view url) {
  return NameHash{}(url);
}

// A slot holds the high half of its address's hash above the position + 1,
// so a probe compares the text only of an address whose tag matches.
constexpr std::uint64_t tag_of(std::uint64_t h) {
  return h & 0xffffffff00000000ULL;
}

}  // namespace

AddressTable::AddressTable(std::vector<std::string> urls) : urls_(std::move(urls)) {
  urls_.shrink_to_fit();
  std::size_t room = 16;
  while (room < urls_.size() * 2) room *= 2;
  slots_.assign(room, 0);
  mask_ = room - 1;
  for (std::size_t i = 0; i < urls_.size(); ++i) {
    const std::uint64_t h = hash_of(urls_[i]);
    std::size_t k = h & mask_;
    while (slots_[k] != 0) k = (k + 1) & mask_;
    slots_[k] = tag_of(h) | (i + 1);
  }
}

std::size_t AddressTable::find(std::string_view url) const {
  if (urls_.empty()) return npos;
  const std::uint64_t h = hash_of(url);
  const std::uint64_t tag = tag_of(h);
  for (std::size_t k = h & mask_; slots_[k] != 0; k = (k + 1) & mask_) {
    const std::uint64_t slot = slots_[k];
    if (tag_of(slot) != tag) continue;
    const std::size_t i = (slot & 0xffffffffULL) - 1;
    if (urls_[i] == url) return i;
  }
  return npos;
}

}  // namespace zelto::checks
