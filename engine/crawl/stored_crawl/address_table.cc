#include "address_table.h"

#include <functional>

namespace zelto::checks {

namespace {

std::size_t hash_of(std::string_view url) {
  return std::hash<std::string_view>{}(url);
}

}  // namespace

AddressTable::AddressTable(std::vector<std::string> urls) : urls_(std::move(urls)) {
  urls_.shrink_to_fit();
  std::size_t room = 16;
  while (room < urls_.size() * 2) room *= 2;
  slots_.assign(room, 0);
  mask_ = room - 1;
  for (std::size_t i = 0; i < urls_.size(); ++i) {
    std::size_t k = hash_of(urls_[i]) & mask_;
    while (slots_[k] != 0) k = (k + 1) & mask_;
    slots_[k] = static_cast<std::uint32_t>(i + 1);
  }
}

std::size_t AddressTable::find(std::string_view url) const {
  if (urls_.empty()) return npos;
  for (std::size_t k = hash_of(url) & mask_; slots_[k] != 0; k = (k + 1) & mask_) {
    const std::size_t i = slots_[k] - 1;
    if (urls_[i] == url) return i;
  }
  return npos;
}

}  // namespace zelto::checks
