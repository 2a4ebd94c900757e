// The crawl's URL ledger (`urls`): each URL's state and reason, held
// compactly for a site of any size. The URLs are named as ByAddress names
// them (the address table's own texts where it holds them); the (state,
// reason) pairs, a few over a whole site, are kept once each. Read like a
// std::map<std::string, UrlState>: size, count, find, at, iteration in
// code-point order yielding (address, state).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "address_table.h"
#include "by_address.h"
#include "position_iterator.h"

namespace zelto::checks {

struct UrlState {
  std::string state;
  std::string reason;

  // Skipped because robots.txt disallowed it: stored as "robots", and as
  // "robots.txt" by crawls made before that word was settled.
  bool robots_skipped() const {
    return state == "skipped" && (reason == "robots" || reason == "robots.txt");
  }
};

class UrlStates {
 public:
  using value_type = std::pair<const std::string&, const UrlState&>;

  UrlStates() = default;
  explicit UrlStates(std::shared_ptr<const AddressTable> table) : entries_(std::move(table)) {}

  // Adds url with its state; a URL added again takes the later state.
  void add(std::string_view url, std::string state, std::string reason);
  // Sorts what add() gathered; the readers need it.
  void seal();

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  using const_iterator = PositionIterator<UrlStates>;
  value_type value_at(std::size_t i) const {
    auto e = entries_.value_at(i);
    return {e.first, pairs_[e.second]};
  }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, entries_.size()}; }
  const_iterator find(std::string_view url) const { return {this, entries_.find(url).position()}; }
  std::size_t count(std::string_view url) const { return entries_.count(url); }
  const UrlState& at(std::string_view url) const {
    auto it = find(url);
    if (it == end()) throw std::out_of_range("the ledger holds no URL " + std::string(url));
    return it->second;
  }

 private:
  ByAddress<std::uint32_t> entries_;  // URL -> its pair
  std::vector<UrlState> pairs_;
  std::map<std::pair<std::string, std::string>, std::uint32_t> pair_index_;
};

}  // namespace zelto::checks
