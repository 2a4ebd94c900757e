// Values kept by page for the page pass, without a copy of each page's
// address.
//
//   PageTable  the pages of one shared page list in URL order, read
//              through the list's own positions: a page's position is its
//              index.
//              The crawl context makes one table per list and hands it to
//              every collection over that list (Crawl::page_table).
//   PageMap    page -> value: the values in a vector by position in its
//              table, a bit for the pages that have one. A page the table
//              does not hold (or every page, for a map made without a
//              table) is kept under its own address. Read like a
//              std::map<std::string, T>: find, at, count, operator[],
//              erase, iteration in URL order yielding (address, value).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "page_list.h"

namespace zelto::checks {

class PageTable {
 public:
  explicit PageTable(std::shared_ptr<const PageList> pages) : pages_(std::move(pages)) {
    if (pages_->on_table_only()) return;
    urls_.reserve(pages_->size());
    for (const auto& u : *pages_) urls_.push_back(&u);
  }
  std::size_t size() const { return pages_->size(); }
  const std::string& url(std::size_t i) const {
    return urls_.empty() ? pages_->table()->at(pages_->positions()[i]) : *urls_[i];
  }
  // The position of u, or size() when the list does not hold it.
  std::size_t position(std::string_view u) const {
    if (urls_.empty()) return position_on_table(u);
    auto it = std::lower_bound(urls_.begin(), urls_.end(), u,
                               [](const std::string* a, std::string_view b) { return *a < b; });
    return it != urls_.end() && **it == u ? static_cast<std::size_t>(it - urls_.begin()) : size();
  }
  const std::shared_ptr<const PageList>& pages() const { return pages_; }

 private:
  // A list of the table's own pages is read through its positions (no
  // copy of a pointer a page): u's place in the table, then that place
  // among the list's.
  std::size_t position_on_table(std::string_view u) const {
    const auto& table = pages_->table();
    if (!table) return size();
    const std::size_t at = table->find(u);
    if (at == AddressTable::npos) return size();
    const auto& positions = pages_->positions();
    auto it = std::lower_bound(positions.begin(), positions.end(), at);
    return it != positions.end() && *it == at ? static_cast<std::size_t>(it - positions.begin())
                                              : size();
  }
  std::shared_ptr<const PageList> pages_;  // keeps the texts alive
  std::vector<const std::string*> urls_;   // only for a list with pages off the table
};

template <typename T>
class PageMap {
 public:
  using value_type = std::pair<const std::string&, const T&>;

  PageMap() = default;
  explicit PageMap(std::shared_ptr<const PageTable> table) : table_(std::move(table)) {
    values_.resize(table_->size());
    has_.resize(table_->size(), false);
  }

  // Iteration in URL order over the kept pages, the table's and the others
  // merged.
  class const_iterator {
   public:
    struct Arrow {
      value_type v;
      const value_type* operator->() const { return &v; }
    };
    value_type operator*() const {
      if (on_table()) return {m_->table_->url(at_), m_->values_[at_].value};
      return {other_->first, other_->second};
    }
    Arrow operator->() const { return Arrow{**this}; }
    const_iterator& operator++() {
      if (on_table()) {
        at_ = m_->next(at_ + 1);
      } else {
        ++other_;
      }
      return *this;
    }
    bool operator==(const const_iterator& o) const { return at_ == o.at_ && other_ == o.other_; }
    bool operator!=(const const_iterator& o) const { return !(*this == o); }

   private:
    friend class PageMap;
    const_iterator(const PageMap* m, std::size_t at,
                   typename std::map<std::string, T>::const_iterator other)
        : m_(m), at_(at), other_(other) {}
    // The next page in URL order is the table's at_ (else the other map's).
    bool on_table() const {
      if (at_ >= m_->values_.size()) return false;
      return other_ == m_->others_.end() || m_->table_->url(at_) < other_->first;
    }
    const PageMap* m_;
    std::size_t at_;
    typename std::map<std::string, T>::const_iterator other_;
  };

  const_iterator begin() const { return const_iterator(this, next(0), others_.begin()); }
  const_iterator end() const { return const_iterator(this, values_.size(), others_.end()); }
  const_iterator find(std::string_view u) const {
    std::size_t i = position(u);
    if (i < values_.size())
      return has_[i] ? const_iterator(this, i, others_.lower_bound(std::string(u))) : end();
    auto it = others_.find(std::string(u));
    if (it == others_.end()) return end();
    return const_iterator(this, next(first_after(u)), it);
  }
  std::size_t count(std::string_view u) const { return find_value(u) ? 1 : 0; }
  const T& at(std::string_view u) const {
    const T* v = find_value(u);
    if (!v) throw std::out_of_range("no value is kept for the page " + std::string(u));
    return *v;
  }
  // The value of u, nullptr when none is kept.
  const T* find_value(std::string_view u) const {
    std::size_t i = position(u);
    if (i < values_.size()) return has_[i] ? &values_[i].value : nullptr;
    auto it = others_.find(std::string(u));
    return it == others_.end() ? nullptr : &it->second;
  }
  T& operator[](const std::string& u) {
    std::size_t i = position(u);
    if (i < values_.size()) {
      if (!has_[i]) {
        has_[i] = true;
        ++kept_;
      }
      return values_[i].value;
    }
    return others_[u];
  }
  // Keeps v for u unless u has a value; true when it was kept.
  bool emplace(const std::string& u, T v) {
    if (find_value(u)) return false;
    (*this)[u] = std::move(v);
    return true;
  }
  void erase(std::string_view u) {
    std::size_t i = position(u);
    if (i < values_.size()) {
      if (has_[i]) {
        has_[i] = false;
        values_[i].value = T();
        --kept_;
      }
      return;
    }
    if (auto it = others_.find(std::string(u)); it != others_.end()) others_.erase(it);
  }
  std::size_t size() const { return kept_ + others_.size(); }
  bool empty() const { return size() == 0; }

 private:
  std::size_t position(std::string_view u) const {
    return table_ ? table_->position(u) : values_.size();
  }
  // The first kept position at or after i (values_.size() when none).
  std::size_t next(std::size_t i) const {
    while (i < has_.size() && !has_[i]) ++i;
    return i;
  }
  // The first table position whose page sorts after u.
  std::size_t first_after(std::string_view u) const {
    std::size_t lo = 0, hi = values_.size();
    while (lo < hi) {
      std::size_t mid = (lo + hi) / 2;
      // compare(), not <=: clang 14 cannot compare the ordering that
      // std::string against std::string_view gives with 0.
      if (table_->url(mid).compare(u) <= 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }

  // A value in a box of its own, so a map of bool keeps plain bools.
  struct Box {
    T value{};
  };
  std::shared_ptr<const PageTable> table_;
  std::vector<Box> values_;
  std::vector<bool> has_;
  std::size_t kept_ = 0;
  std::map<std::string, T> others_;
};

}  // namespace zelto::checks
