/*
 * Keeps counts in a list in first-seen order and finds them through a hash table of list
 * positions, probed slot by slot. Entries are never removed, so positions stay valid and a search
 * may stop at the first empty slot.
 */
#include "counter.h"

#include <algorithm>
#include <functional>
#include "core/name_hash.h"

namespace zelto::acct {

namespace {

std::size_t hash_of(std::string_view key) {
  return NameHash{}(key);
}

}  // namespace

std::uint32_t Counter::find(std::string_view key) const {
  if (slots_.empty()) return kNone;
  // The mask works because the table size is a power of two: 16, then doubled.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash_of(key) & mask;; i = (i + 1) & mask) {
    const std::uint32_t at = slots_[i];
    if (at == kNone || items_[at].first == key) return at;
  }
}

// Expects a key not yet in the table and a free slot.
void Counter::place(std::uint32_t item) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash_of(items_[item].first) & mask;
  while (slots_[i] != kNone) i = (i + 1) & mask;
  slots_[i] = item;
}

void Counter::rehash(std::size_t slots) {
  slots_.assign(slots, kNone);
  for (std::uint32_t i = 0; i < items_.size(); ++i) place(i);
}

void Counter::add(const std::string& key, std::int64_t n) {
  if (std::uint32_t at = find(key); at != kNone) {
    items_[at].second += n;
    return;
  }
  items_.emplace_back(key, n);
  const auto item = static_cast<std::uint32_t>(items_.size() - 1);
  // The ninth key makes 18 > 16 and grows the table to 32. rehash() places the new item too, as it
  // is already in the list.
  if (items_.size() * 2 > slots_.size())
    rehash(std::max(kFirstSlots, slots_.size() * 2));
  else
    place(item);
}

void Counter::raise(const std::string& key, std::int64_t v) {
  std::uint32_t at = find(key);
  if (at == kNone)
    add(key, v);
  else if (items_[at].second < v)
    items_[at].second = v;
}

std::int64_t Counter::get(const std::string& key) const {
  std::uint32_t at = find(key);
  return at == kNone ? 0 : items_[at].second;
}

std::int64_t Counter::total() const {
  std::int64_t sum = 0;
  for (const auto& item : items_) sum += item.second;
  return sum;
}

std::vector<std::pair<std::string, std::int64_t>> Counter::most_common(std::size_t n) const {
  // Sorts a copy, since slots_ refers to positions in items_.
  auto sorted = items_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (sorted.size() > n) sorted.resize(n);
  return sorted;
}

}  // namespace zelto::acct
