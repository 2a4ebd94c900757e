#include "counter.h"

#include <algorithm>

namespace zelto::acct {

void Counter::add(const std::string& key, std::int64_t n) {
  auto [it, fresh] = index_.try_emplace(key, items_.size());
  if (fresh)
    items_.emplace_back(key, n);
  else
    items_[it->second].second += n;
}

void Counter::raise(const std::string& key, std::int64_t v) {
  auto it = index_.find(key);
  if (it == index_.end())
    add(key, v);
  else if (items_[it->second].second < v)
    items_[it->second].second = v;
}

std::int64_t Counter::get(const std::string& key) const {
  auto it = index_.find(key);
  return it == index_.end() ? 0 : items_[it->second].second;
}

std::int64_t Counter::total() const {
  std::int64_t sum = 0;
  for (const auto& item : items_) sum += item.second;
  return sum;
}

std::vector<std::pair<std::string, std::int64_t>> Counter::most_common(std::size_t n) const {
  auto sorted = items_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (sorted.size() > n) sorted.resize(n);
  return sorted;
}

}  // namespace zelto::acct
