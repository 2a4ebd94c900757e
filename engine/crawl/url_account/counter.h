// A counter keyed by text: a key never counted reads as 0 without being
// made; keys keep the order in which they were first counted.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zelto::acct {

class Counter {
 public:
  void add(const std::string& key, std::int64_t n = 1);
  void raise(const std::string& key, std::int64_t v);  // keeps the larger
  std::int64_t get(const std::string& key) const;
  bool has(const std::string& key) const { return index_.count(key) > 0; }
  std::int64_t total() const;
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // Most common first; ties in the order first counted.
  std::vector<std::pair<std::string, std::int64_t>> most_common(std::size_t n = SIZE_MAX) const;
  const std::vector<std::pair<std::string, std::int64_t>>& items() const { return items_; }

 private:
  std::vector<std::pair<std::string, std::int64_t>> items_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace zelto::acct
