/*
 * Keeps a page list in two sorted parts, table positions and loose addresses, and answers look-ups
 * across both. It relies on the table being in address order, so that comparing positions equals
 * comparing texts, and on no loose address being in the table.
 */
#include "page_list.h"

#include <algorithm>

namespace zelto::checks {

namespace page_list_detail {

void sort_unique(std::vector<std::uint32_t>& positions, std::vector<std::string>& others) {
  // Input that already came in order is spared the sort.
  if (!std::is_sorted(positions.begin(), positions.end())) {
    std::sort(positions.begin(), positions.end());
  }
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  positions.shrink_to_fit();
  std::sort(others.begin(), others.end());
  others.erase(std::unique(others.begin(), others.end()), others.end());
}

}  // namespace page_list_detail

PageList::PageList(std::shared_ptr<const AddressTable> table, std::vector<std::uint32_t> positions,
                   std::vector<std::string> others)
    : table_(std::move(table)), positions_(std::move(positions)), others_(std::move(others)) {}

bool PageList::holds(std::size_t position) const {
  // Cut to 32 bits, npos would become 4294967295 and be searched for like a real position.
  if (position == AddressTable::npos) return false;
  return std::binary_search(positions_.begin(), positions_.end(),
                            static_cast<std::uint32_t>(position));
}

const std::string* PageList::find(std::string_view url) const {
  if (table_ && !positions_.empty()) {
    const std::size_t i = table_->find(url);
    // An address the table knows cannot be among the others, so a miss here is final.
    if (i != AddressTable::npos) return holds(i) ? &table_->at(i) : nullptr;
  }
  auto it = std::lower_bound(others_.begin(), others_.end(), url,
                             [](const std::string& a, std::string_view b) { return a < b; });
  return it != others_.end() && *it == url ? &*it : nullptr;
}

std::size_t PageList::rank(std::string_view url) const {
  auto before_in_others = [&](std::string_view u) {
    return static_cast<std::size_t>(
        std::lower_bound(others_.begin(), others_.end(), u,
                         [](const std::string& a, std::string_view b) { return a < b; }) -
        others_.begin());
  };
  const std::size_t at = table_ ? table_->find(url) : AddressTable::npos;
  if (at != AddressTable::npos) {
    auto it =
        std::lower_bound(positions_.begin(), positions_.end(), static_cast<std::uint32_t>(at));
    if (it == positions_.end() || *it != at) return npos;
    // The index is the count of entries before url in both parts. With table pages "a" and "d" and
    // others "b" and "c", "d" has one position and two others before it, so its rank is 3.
    return static_cast<std::size_t>(it - positions_.begin()) + before_in_others(url);
  }
  const std::size_t other = before_in_others(url);
  if (other == others_.size() || others_[other] != url) return npos;
  // Off the table: the pages of the table before it, by their texts.
  auto it =
      std::lower_bound(positions_.begin(), positions_.end(), url,
                       [&](std::uint32_t p, std::string_view u) { return table_->at(p) < u; });
  // In the same list "c" has "a" before it in the table and "b" among the others, which gives 2.
  return static_cast<std::size_t>(it - positions_.begin()) + other;
}

}  // namespace zelto::checks
