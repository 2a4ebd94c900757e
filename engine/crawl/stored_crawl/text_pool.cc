/*
 * A hash table with linear probing over texts numbered in order of arrival; a slot holds a number
 * plus one, so zero can mean empty.
 */
#include "text_pool.h"

#include <functional>
#include "core/name_hash.h"

namespace zelto::checks {

TextPool::TextPool() : texts_{StoredText()}, slots_(64, 0) {}

std::size_t TextPool::slot_of(std::string_view text) const {
  // The mask needs a slot count that is a power of two: 64, then doubled.
  const std::size_t mask = slots_.size() - 1;
  std::size_t k = NameHash{}(text)&mask;
  while (slots_[k] != 0 && texts_[slots_[k] - 1].view() != text) k = (k + 1) & mask;
  return k;
}

void TextPool::grow() {
  slots_.assign(slots_.size() * 2, 0);
  for (std::size_t i = 1; i < texts_.size(); ++i) {
    slots_[slot_of(texts_[i].view())] = static_cast<std::uint32_t>(i + 1);
  }
}

std::uint32_t TextPool::find(std::string_view text) const {
  if (text.empty()) return 0;
  const std::uint32_t slot = slots_[slot_of(text)];
  return slot == 0 ? npos : slot - 1;
}

std::uint32_t TextPool::id(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t k = slot_of(text);
  if (slots_[k] != 0) return slots_[k] - 1;
  // Keeps part of the table empty, so probing ends. With 64 slots, the 32nd non-empty text grows
  // it.
  if ((texts_.size() + 1) * 2 > slots_.size()) {
    grow();
    k = slot_of(text);
  }
  const auto made = static_cast<std::uint32_t>(texts_.size());
  texts_.push_back(blocks_.add(text));
  slots_[k] = made + 1;
  return made;
}

}  // namespace zelto::checks
