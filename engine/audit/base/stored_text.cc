/*
 * Copies texts into blocks whose bytes never move, since growing the list moves only the pointers
 * to them.
 */
#include "stored_text.h"

#include <cstring>

namespace zelto::checks {

StoredText TextBlocks::add(std::string_view text) {
  if (text.empty()) return {};
  const auto n = static_cast<std::uint32_t>(text.size());
  if (text.size() > kBlock / 4) {
    // A long text takes a block of its own, before the block being filled.
    auto own = std::make_unique<char[]>(text.size());
    std::memcpy(own.get(), text.data(), text.size());
    const char* at = own.get();
    // The last block stays the one used_ counts in, so later texts still fill the room left in it.
    blocks_.insert(blocks_.end() - (blocks_.empty() ? 0 : 1), std::move(own));
    held_ += text.size();
    return {at, n};
  }
  if (used_ + text.size() > kBlock) {
    blocks_.push_back(std::make_unique<char[]>(kBlock));
    held_ += kBlock;
    used_ = 0;
  }
  char* at = blocks_.back().get() + used_;
  std::memcpy(at, text.data(), text.size());
  used_ += text.size();
  return {at, n};
}

StoredText TextBlocks::keep(std::string_view text) {
  if (text.size() > kKeptLength) return add(text);
  if (auto it = kept_.find(text); it != kept_.end()) return it->second;
  StoredText made = add(text);
  // The key views the stored copy, as the caller's text may be gone by the next call. Once the
  // table is full, a new text is stored again each time.
  if (kept_.size() < kKept) kept_.emplace(made.view(), made);
  return made;
}

}  // namespace zelto::checks
