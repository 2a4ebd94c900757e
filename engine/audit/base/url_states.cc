/*
 * Collects a state and reason per URL, then sorts them for binary search. Entries hold a pointer
 * to the URL and an index into the distinct pairs, so repeated texts are stored once. All add
 * calls come first, then seal, then find.
 */
#include "url_states.h"

#include <algorithm>

namespace zelto::checks {

void UrlStates::add(std::string_view url, std::string state, std::string reason) {
  const std::string* name = nullptr;
  const std::size_t i = table_ ? table_->find(url) : AddressTable::npos;
  if (i != AddressTable::npos) {
    name = &table_->at(i);
  } else {
    // The entry keeps this address, so others_ must not move its elements as it grows.
    name = &others_.emplace_back(url);
  }
  auto key = std::make_pair(std::move(state), std::move(reason));
  auto [it, fresh] = pair_index_.try_emplace(key, static_cast<std::uint32_t>(pairs_.size()));
  if (fresh) pairs_.push_back(UrlState{key.first, key.second});
  entries_.push_back(Entry{name, it->second, static_cast<std::uint32_t>(entries_.size())});
}

void UrlStates::seal() {
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    // std::sort is not stable, so the order of adding breaks ties and puts a URL's latest entry
    // last in its run.
    return *a.url != *b.url ? *a.url < *b.url : a.order < b.order;
  });
  // Of the entries of one URL the last added stands.
  std::size_t to = 0;
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    if (k + 1 < entries_.size() && *entries_[k + 1].url == *entries_[k].url) continue;
    entries_[to++] = entries_[k];
  }
  entries_.resize(to);
  entries_.shrink_to_fit();
  // Swapping with an empty index frees its memory, which clear() need not do.
  decltype(pair_index_)().swap(pair_index_);
}

UrlStates::const_iterator UrlStates::find(std::string_view url) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), url,
                             [](const Entry& e, std::string_view u) { return *e.url < u; });
  if (it == entries_.end() || *it->url != url) return end();
  return {this, static_cast<std::size_t>(it - entries_.begin())};
}

}  // namespace zelto::checks
