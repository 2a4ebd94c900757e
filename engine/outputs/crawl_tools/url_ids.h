// The URLs of a crawl numbered 0..N-1 in the order added, each held once:
// the texts packed into large blocks that never move, and a table of
// numbers by hash for the look-up. About 12 bytes a URL besides its text,
// where a map of strings would take ten times that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zelto::crawltools {

class UrlIds {
 public:
  static constexpr std::uint32_t npos = UINT32_MAX;

  // The number of url: the one it already has, else the next one.
  std::uint32_t add(std::string_view url);
  // The number of url, npos when it was never added.
  std::uint32_t find(std::string_view url) const;
  std::string_view at(std::uint32_t id) const { return {texts_[id], sizes_[id]}; }
  std::size_t size() const { return sizes_.size(); }

 private:
  static constexpr std::size_t kBlock = 1 << 20;
  std::size_t slot_of(std::string_view url) const;
  void grow();
  const char* keep(std::string_view url);

  std::vector<const char*> texts_;
  std::vector<std::uint32_t> sizes_;
  std::vector<std::uint32_t> slots_;  // id + 1; 0 for an empty slot
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* current_ = nullptr;    // the block being filled
  std::size_t used_ = kBlock;  // of current_; full when there is none
};

}  // namespace zelto::crawltools
