// Texts kept for the whole audit, many to a block.
//
//   TextBlocks  appends texts to large blocks of bytes (1 MiB, a longer text
//               in a block of its own) that never move, so a text once
//               stored stays where it is for as long as the blocks live.
//               keep() stores a text once however often it is given (for
//               the few texts that repeat over a whole site: a content type,
//               a robots value).
//   StoredText  a view of one stored text: read as a std::string_view, and
//               converts to std::string where one is wanted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelto::checks {

class StoredText {
 public:
  StoredText() = default;
  StoredText(const char* data, std::uint32_t size) : data_(data), size_(size) {}

  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }
  operator std::string() const { return std::string(view()); }
  std::string str() const { return std::string(view()); }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool starts_with(std::string_view s) const { return view().starts_with(s); }
  std::size_t find(std::string_view s, std::size_t from = 0) const { return view().find(s, from); }
  std::string substr(std::size_t from, std::size_t n = std::string::npos) const {
    return std::string(view().substr(from, n));
  }

  friend bool operator==(const StoredText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const StoredText& a, const StoredText& b) { return a.view() == b.view(); }
  friend bool operator==(const StoredText& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const StoredText& a, const char* b) { return a.view() == b; }
  friend auto operator<=>(const StoredText& a, std::string_view b) { return a.view() <=> b; }
  friend auto operator<=>(const StoredText& a, const StoredText& b) {
    return a.view() <=> b.view();
  }
  friend std::string operator+(const std::string& a, const StoredText& b) {
    return a + std::string(b.view());
  }
  friend std::string operator+(const StoredText& a, const std::string& b) {
    return std::string(a.view()) + b;
  }
  friend std::string operator+(const char* a, const StoredText& b) {
    return a + std::string(b.view());
  }

 private:
  const char* data_ = "";
  std::uint32_t size_ = 0;
};

class TextBlocks {
 public:
  static constexpr std::size_t kBlock = 1 << 20;
  // Texts kept once by keep() are at most this long, and at most kKept of
  // them: a site's few repeated values, never its per-page texts.
  static constexpr std::size_t kKeptLength = 64;
  static constexpr std::size_t kKept = 4096;

  StoredText add(std::string_view text);
  StoredText keep(std::string_view text);
  // Bytes held by the blocks.
  std::size_t bytes() const { return held_; }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = kBlock;  // of the last block; full when none
  std::size_t held_ = 0;
  std::unordered_map<std::string_view, StoredText> kept_;
};

}  // namespace zelto::checks
