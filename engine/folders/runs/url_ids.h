// Numbers for the addresses of a crawl, given in the order they are first
// met: each address's text is kept once, in large blocks, and found again
// through an open-addressing table of numbers, so a million addresses cost
// little more than their text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zelto::runs {

class UrlIds {
 public:
  static constexpr std::uint32_t npos = UINT32_MAX;

  // Makes room for n addresses without growing the table.
  void reserve(std::size_t n);
  // The number of text, npos when it has none.
  std::uint32_t find(std::string_view text) const;
  // The number of text, given it anew (size() before the call) when it
  // has none.
  std::uint32_t add(std::string_view text);
  std::size_t size() const { return texts_.size(); }
  std::string_view at(std::uint32_t id) const { return texts_[id]; }

 private:
  std::size_t home_of(std::string_view text) const;
  void grow(std::size_t slots);
  std::string_view keep(std::string_view text);

  std::vector<std::string_view> texts_;
  std::vector<std::uint32_t> slots_;  // number + 1; 0 for an empty slot
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t left_ = 0;  // bytes free in the last block
  char* next_ = nullptr;
};

}  // namespace zelto::runs
