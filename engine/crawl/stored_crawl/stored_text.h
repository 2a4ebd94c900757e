// Texts kept for the whole audit, many to a block.
//
//   TextBlocks  appends texts to blocks of bytes that never move, so a text
//               once stored stays where it is for as long as the blocks
//               live. The first block is small and each next one twice the
//               last, up to 1 MiB (a longer text takes a block of its own),
//               so the many small sets of texts an audit keeps (a check's
//               evidence, a group's few values) cost about what they hold.
//               keep() stores a text once however often it is given (for
//               the few texts that repeat over a whole site: a content type,
//               a robots value).
//   StoredText  a view of one stored text in 8 bytes: read as a
//               std::string_view, and converts to std::string where one is
//               wanted. It packs the text's address (user-space addresses
//               take 48 bits) with its length in the top 16 bits; a text of
//               kLong bytes or more, which only TextBlocks stores, keeps its
//               length in the four bytes before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "core/name_hash.h"

namespace zelto::checks {

class StoredText {
 public:
  // The least length kept before the text rather than in the view.
  static constexpr std::size_t kLong = 0xFFFF;

  StoredText() = default;
  // A view of size bytes at data, which outlive it; size below kLong.
  StoredText(const char* data, std::uint32_t size);

  std::string_view view() const { return {data(), size()}; }
  operator std::string_view() const { return view(); }
  operator std::string() const { return std::string(view()); }
  std::string str() const { return std::string(view()); }
  const char* data() const {
    return bits_ == 0 ? "" : reinterpret_cast<const char*>(bits_ & kAddress);
  }
  std::size_t size() const {
    const std::size_t n = bits_ >> kShift;
    if (n != kLong) return n;
    std::uint32_t long_size;
    std::memcpy(&long_size, data() - sizeof long_size, sizeof long_size);
    return long_size;
  }
  bool empty() const { return bits_ == 0; }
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
  friend class TextBlocks;
  static constexpr int kShift = 48;
  static constexpr std::uint64_t kAddress = (std::uint64_t{1} << kShift) - 1;
  static_assert(sizeof(void*) == 8, "texts are packed with 64-bit addresses");

  // The view of a text at data; size_field is its size, or kLong when the
  // size is kept before it. Empty texts are all the zero view.
  static StoredText packed(const char* data, std::size_t size_field);
  // The view of a long text at data, its size in the four bytes before it.
  static StoredText packed_long(const char* data);

  std::uint64_t bits_ = 0;
};
static_assert(sizeof(StoredText) == 8);

class TextBlocks {
 public:
  static constexpr std::size_t kBlock = 1 << 20;
  static constexpr std::size_t kFirstBlock = 4 << 10;
  // Texts kept once by keep() are at most this long, and at most kKept of
  // them: a site's few repeated values, never its per-page texts.
  static constexpr std::size_t kKeptLength = 64;
  static constexpr std::size_t kKept = 4096;

  StoredText add(std::string_view text);
  StoredText keep(std::string_view text);
  // Bytes held by the blocks.
  std::size_t bytes() const { return held_; }

 private:
  // Writes text at at, after its size when it is long; the view of it.
  static StoredText put(char* at, std::string_view text);

  // Starts a block of twice the last one's size, or of at least room bytes.
  void start_block(std::size_t room);

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t size_ = 0;  // of the last block; 0 when none
  std::size_t used_ = 0;  // of the last block
  std::size_t held_ = 0;
  NameViewMap<StoredText> kept_;
};

}  // namespace zelto::checks
