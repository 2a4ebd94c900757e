/*
 * Gives each distinct text a number, its index in texts_, and finds it again by hashing into
 * slots_ with linear probing. Adding copies the text into a block and stores a view of that copy.
 * Growing rebuilds only slots_ from texts_, so numbers and views stay valid. Texts are never
 * removed, which lets a search stop at the first empty slot.
 */
#include "url_ids.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include "core/name_hash.h"

namespace zelto::runs {

namespace {

constexpr std::size_t BLOCK_BYTES = 1 << 20;
constexpr std::size_t FIRST_SLOTS = 1024;

// The smallest power of two of at least twice n slots: the table stays at
// most half full.
std::size_t slots_for(std::size_t n) {
  // For example, 512 texts fit the first 1024 slots, while 513 need 2048.
  std::size_t slots = FIRST_SLOTS;
  while (slots < 2 * n) slots *= 2;
  return slots;
}

}  // namespace

std::size_t UrlIds::home_of(std::string_view text) const {
  // The mask stands in for a modulo only because the slot count is a power of two; slots_ must not
  // be empty here.
  return NameHash{}(text) & (slots_.size() - 1);
}

void UrlIds::reserve(std::size_t n) {
  texts_.reserve(n);
  if (slots_for(n) > slots_.size()) grow(slots_for(n));
}

void UrlIds::grow(std::size_t slots) {
  slots_.assign(slots, 0);
  for (std::uint32_t id = 0; id < texts_.size(); ++id) {
    std::size_t at = home_of(texts_[id]);
    while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = id + 1;
  }
}

std::uint32_t UrlIds::find(std::string_view text) const {
  if (slots_.empty()) return npos;
  for (std::size_t at = home_of(text);; at = (at + 1) & (slots_.size() - 1)) {
    const std::uint32_t slot = slots_[at];
    if (slot == 0) return npos;
    if (texts_[slot - 1] == text) return slot - 1;
  }
}

std::uint32_t UrlIds::add(std::string_view text) {
  if (const std::uint32_t id = find(text); id != npos) return id;
  // Growing comes before the probe below, because a new slot count changes the home slot. On an
  // empty table, 2 * 1 > 0 makes the first slots.
  if (2 * (texts_.size() + 1) > slots_.size()) grow(slots_for(texts_.size() + 1));
  const auto id = static_cast<std::uint32_t>(texts_.size());
  texts_.push_back(keep(text));
  std::size_t at = home_of(text);
  while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
  slots_[at] = id + 1;
  return id;
}

std::string_view UrlIds::keep(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > left_) {
    // A text longer than a block gets one of its own size; what was left of the previous block
    // stays unused.
    const std::size_t bytes = std::max(BLOCK_BYTES, text.size());
    blocks_.push_back(std::make_unique<char[]>(bytes));
    next_ = blocks_.back().get();
    left_ = bytes;
  }
  std::memcpy(next_, text.data(), text.size());
  std::string_view kept(next_, text.size());
  next_ += text.size();
  left_ -= text.size();
  return kept;
}

}  // namespace zelto::runs
