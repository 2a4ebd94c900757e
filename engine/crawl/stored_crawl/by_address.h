// Values kept by address for a whole site, without a copy of each address
// the crawl's address table holds: entries of the value and a pointer to
// the table's text (an address the table does not hold is kept once
// here), sorted once. Read like a std::map<std::string, T>: size, count,
// find, iteration in code-point order yielding (address, value).
//
//   ByAddress<T> m(crawl.resp().table());
//   m.set(url, value);   // ... a URL set again takes the later value
//   m.seal();            // before the first read
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "address_table.h"
#include "position_iterator.h"

namespace zelto::checks {

template <typename T>
class ByAddress {
 public:
  using value_type = std::pair<const std::string&, const T&>;

  ByAddress() = default;
  explicit ByAddress(std::shared_ptr<const AddressTable> table) : table_(std::move(table)) {}
  // The entries name the addresses kept here: moved, never copied.
  ByAddress(ByAddress&&) = default;
  ByAddress& operator=(ByAddress&&) = default;
  ByAddress(const ByAddress&) = delete;
  ByAddress& operator=(const ByAddress&) = delete;

  void set(std::string_view url, T value) {
    const std::size_t i = table_ ? table_->find(url) : AddressTable::npos;
    const std::string* name = i != AddressTable::npos ? &table_->at(i) : &others_.emplace_back(url);
    entries_.push_back(Entry{name, static_cast<std::uint32_t>(entries_.size()), std::move(value)});
  }
  void seal() {
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return *a.url != *b.url ? *a.url < *b.url : a.order < b.order;
    });
    // Of the entries of one address the last set stands.
    std::size_t to = 0;
    for (std::size_t k = 0; k < entries_.size(); ++k) {
      if (k + 1 < entries_.size() && *entries_[k + 1].url == *entries_[k].url) continue;
      if (to != k) entries_[to] = std::move(entries_[k]);
      ++to;
    }
    entries_.resize(to);
    entries_.shrink_to_fit();
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  using const_iterator = PositionIterator<ByAddress>;
  value_type value_at(std::size_t i) const { return {*entries_[i].url, entries_[i].value}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, entries_.size()}; }
  const_iterator find(std::string_view url) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), url,
                               [](const Entry& e, std::string_view u) { return *e.url < u; });
    if (it == entries_.end() || *it->url != url) return end();
    return {this, static_cast<std::size_t>(it - entries_.begin())};
  }
  std::size_t count(std::string_view url) const { return find(url) != end() ? 1 : 0; }

 private:
  struct Entry {
    const std::string* url;
    std::uint32_t order;  // when it was set, for an address set twice
    T value;
  };
  std::shared_ptr<const AddressTable> table_;
  std::deque<std::string> others_;  // the addresses the table does not hold
  std::vector<Entry> entries_;
};

}  // namespace zelto::checks
