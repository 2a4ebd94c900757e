#include "stored_text.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace zelto::checks {

namespace {

using Size = std::uint32_t;  // the size kept before a long text

// The bytes text takes in a block.
std::size_t room_of(std::string_view text) {
  return text.size() + (text.size() < StoredText::kLong ? 0 : sizeof(Size));
}

}  // namespace

StoredText TextBlocks::put(char* at, std::string_view text) {
  if (text.size() > std::numeric_limits<Size>::max()) {
    throw std::length_error("A stored text is longer than 4 GiB; it cannot be kept for the audit.");
  }
  if (text.size() < StoredText::kLong) {
    std::memcpy(at, text.data(), text.size());
    return StoredText(at, static_cast<std::uint32_t>(text.size()));
  }
  const auto n = static_cast<Size>(text.size());
  std::memcpy(at, &n, sizeof n);
  std::memcpy(at + sizeof n, text.data(), text.size());
  return StoredText::packed_long(at + sizeof n);
}

StoredText::StoredText(const char* data, std::uint32_t size) {
  if (size == 0) return;
  if (size >= kLong) throw std::length_error("A text this long must be stored by TextBlocks.");
  *this = packed(data, size);
}

StoredText StoredText::packed_long(const char* data) {
  return packed(data, kLong);
}

StoredText StoredText::packed(const char* data, std::size_t size_field) {
  const auto address = reinterpret_cast<std::uintptr_t>(data);
  if ((address & ~kAddress) != 0) {
    throw std::runtime_error("A stored text lies above the 48-bit addresses this program packs.");
  }
  StoredText made;
  made.bits_ = address | (static_cast<std::uint64_t>(size_field) << kShift);
  return made;
}

StoredText TextBlocks::add(std::string_view text) {
  if (text.empty()) return {};
  const std::size_t room = room_of(text);
  if (text.size() > kBlock / 4) {
    // A long text takes a block of its own, before the block being filled.
    auto own = std::make_unique_for_overwrite<char[]>(room);
    const StoredText made = put(own.get(), text);
    blocks_.insert(blocks_.end() - (blocks_.empty() ? 0 : 1), std::move(own));
    held_ += room;
    return made;
  }
  if (used_ + room > size_) start_block(room);
  const StoredText made = put(blocks_.back().get() + used_, text);
  used_ += room;
  return made;
}

void TextBlocks::start_block(std::size_t room) {
  // Left unset: a block's bytes are only read once a text is written there,
  // and pages never written are never made resident.
  size_ = std::max(std::min(kBlock, size_ == 0 ? kFirstBlock : 2 * size_), room);
  blocks_.push_back(std::make_unique_for_overwrite<char[]>(size_));
  held_ += size_;
  used_ = 0;
}

StoredText TextBlocks::keep(std::string_view text) {
  if (text.size() > kKeptLength) return add(text);
  if (auto it = kept_.find(text); it != kept_.end()) return it->second;
  StoredText made = add(text);
  if (kept_.size() < kKept) kept_.emplace(made.view(), made);
  return made;
}

}  // namespace zelto::checks
