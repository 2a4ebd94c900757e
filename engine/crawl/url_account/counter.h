// A counter keyed by text: a key never counted reads as 0 without being
// made; keys keep the order in which they were first counted.
//
// Each key is held once, in the list of counts; the lookup is a flat table
// of positions in that list (open addressing, at most half full), so a
// counter of a hundred thousand page addresses costs their text and a few
// bytes each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelto::acct {

class Counter {
 public:
  void add(const std::string& key, std::int64_t n = 1);
  void raise(const std::string& key, std::int64_t v);  // keeps the larger
  std::int64_t get(const std::string& key) const;
  bool has(const std::string& key) const { return find(key) != kNone; }
  std::int64_t total() const;
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // Most common first; ties in the order first counted.
  std::vector<std::pair<std::string, std::int64_t>> most_common(std::size_t n = SIZE_MAX) const;
  const std::vector<std::pair<std::string, std::int64_t>>& items() const { return items_; }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  static constexpr std::size_t kFirstSlots = 16;

  std::uint32_t find(std::string_view key) const;
  void place(std::uint32_t item);
  void rehash(std::size_t slots);

  std::vector<std::pair<std::string, std::int64_t>> items_;
  std::vector<std::uint32_t> slots_;  // positions in items_, kNone where empty
};

}  // namespace zelto::acct
