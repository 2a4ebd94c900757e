// The internal links to each page, counted by position in the crawl's
// address table; a link target the crawl holds no response of is counted
// under its own address, apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>
#include "core/name_hash.h"

#include "address_table.h"

namespace zelto::checks {

class LinkCounts {
 public:
  LinkCounts() = default;
  explicit LinkCounts(std::shared_ptr<const AddressTable> table)
      : table_(std::move(table)), counts_(table_->size(), 0) {}

  void add(std::string_view target) {
    const std::size_t i = table_->find(target);
    if (i == AddressTable::npos) {
      ++others_[std::string(target)];
    } else {
      ++counts_[i];
    }
  }
  // The links counted to url (0 when none).
  std::int64_t of(std::string_view url) const {
    if (!table_) return 0;
    const std::size_t i = table_->find(url);
    if (i != AddressTable::npos) return counts_[i];
    auto it = others_.find(std::string(url));
    return it == others_.end() ? 0 : it->second;
  }
  // Every target with a link, with its count, in no set order.
  std::vector<std::pair<std::string, std::int64_t>> pairs() const {
    std::vector<std::pair<std::string, std::int64_t>> out(others_.begin(), others_.end());
    for (std::size_t i = 0; i < counts_.size(); ++i) {
      if (counts_[i] > 0) out.emplace_back(table_->at(i), counts_[i]);
    }
    return out;
  }

 private:
  std::shared_ptr<const AddressTable> table_;
  std::vector<std::uint32_t> counts_;
  NameMap<std::int64_t> others_;
};

}  // namespace zelto::checks
