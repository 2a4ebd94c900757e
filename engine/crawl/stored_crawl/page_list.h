// A list of pages as positions in the crawl's address table, in code-point
// order: the HTML pages, the indexable pages, a check's pages. Read like a
// sorted set of addresses (size, count, find, iteration yielding each
// address as the table holds it). An address the table does not hold (a
// rendered page with no stored response, a page a check names from
// elsewhere) is kept as a text of its own and merged into the order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "address_table.h"

namespace zelto::checks {

class PageList {
 public:
  PageList() = default;
  // positions ascending, without repeats; others ascending, none in table.
  PageList(std::shared_ptr<const AddressTable> table, std::vector<std::uint32_t> positions,
           std::vector<std::string> others = {});
  // The list of the given addresses (any order, repeats allowed).
  template <typename It>
  static PageList of(std::shared_ptr<const AddressTable> table, It first, It last);

  std::size_t size() const { return positions_.size() + others_.size(); }
  bool empty() const { return size() == 0; }
  // The list's own copy of url (the table's entry), nullptr when absent.
  const std::string* find(std::string_view url) const;
  std::size_t count(std::string_view url) const { return find(url) ? 1 : 0; }
  bool contains(std::string_view url) const { return find(url) != nullptr; }
  // Whether url's position in the table is on the list (npos: never).
  bool holds(std::size_t position) const;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  // Where url comes in the list's order (its index as the list is walked),
  // npos when the list does not hold it: a look-up in the table, not a
  // search through the addresses' texts.
  std::size_t rank(std::string_view url) const;
  bool operator==(const PageList& o) const {
    return positions_ == o.positions_ && others_ == o.others_ && same_table(o);
  }
  const std::vector<std::uint32_t>& positions() const { return positions_; }
  // Whether every page of the list is in its address table.
  bool on_table_only() const { return others_.empty(); }
  const std::shared_ptr<const AddressTable>& table() const { return table_; }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string*;
    using reference = const std::string&;
    const_iterator() = default;
    reference operator*() const {
      return on_table() ? l_->table_->at(l_->positions_[at_]) : l_->others_[other_];
    }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      if (on_table()) {
        ++at_;
      } else {
        ++other_;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++*this;
      return was;
    }
    bool operator==(const const_iterator& o) const { return at_ == o.at_ && other_ == o.other_; }
    bool operator!=(const const_iterator& o) const { return !(*this == o); }

   private:
    friend class PageList;
    const_iterator(const PageList* l, std::size_t at, std::size_t other)
        : l_(l), at_(at), other_(other) {}
    bool on_table() const {
      if (at_ == l_->positions_.size()) return false;
      return other_ == l_->others_.size() ||
             l_->table_->at(l_->positions_[at_]) < l_->others_[other_];
    }
    const PageList* l_ = nullptr;
    std::size_t at_ = 0;
    std::size_t other_ = 0;
  };
  using iterator = const_iterator;
  const_iterator begin() const { return const_iterator(this, 0, 0); }
  const_iterator end() const { return const_iterator(this, positions_.size(), others_.size()); }

 private:
  bool same_table(const PageList& o) const { return table_ == o.table_ || positions_.empty(); }
  std::shared_ptr<const AddressTable> table_;
  std::vector<std::uint32_t> positions_;
  std::vector<std::string> others_;
};

namespace page_list_detail {
void sort_unique(std::vector<std::uint32_t>& positions, std::vector<std::string>& others);
}

template <typename It>
PageList PageList::of(std::shared_ptr<const AddressTable> table, It first, It last) {
  std::vector<std::uint32_t> positions;
  std::vector<std::string> others;
  for (; first != last; ++first) {
    const std::string_view url = *first;
    const std::size_t i = table ? table->find(url) : AddressTable::npos;
    if (i == AddressTable::npos) {
      others.emplace_back(url);
    } else {
      positions.push_back(static_cast<std::uint32_t>(i));
    }
  }
  page_list_detail::sort_unique(positions, others);
  return PageList(std::move(table), std::move(positions), std::move(others));
}

}  // namespace zelto::checks
