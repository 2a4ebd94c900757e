// The addresses of a crawl's responses, each held once, in code-point
// (byte) order: a page's position is its index. find() answers by a hash of
// the address into a table of positions, so a look-up costs the same on a
// site of any size; each slot keeps half of its address's hash beside the
// position, so a probe reads the text only of an address that likely
// matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelto::checks {

class AddressTable {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  AddressTable() = default;
  // urls ascending, without repeats.
  explicit AddressTable(std::vector<std::string> urls);

  std::size_t size() const { return urls_.size(); }
  bool empty() const { return urls_.empty(); }
  const std::string& at(std::size_t i) const { return urls_[i]; }
  // The position of url, npos when the table does not hold it.
  std::size_t find(std::string_view url) const;

 private:
  std::vector<std::string> urls_;
  std::vector<std::uint64_t> slots_;  // hash tag | position + 1; 0 for an empty slot
  std::size_t mask_ = 0;
};

}  // namespace zelto::checks
