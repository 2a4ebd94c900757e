// The addresses the report's issues name, each held once and known by its
// number (in the order they were first added): the texts in blocks that
// never move, a table of views by number and a hash table of numbers, so
// an issue's list of addresses is a list of 4-byte numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace zelto::report {

class Addresses {
 public:
  // The number of text, added when it is new.
  std::uint32_t add(std::string_view text);
  std::optional<std::uint32_t> find(std::string_view text) const;
  std::string_view at(std::uint32_t id) const { return views_[id]; }
  std::size_t size() const { return views_.size(); }
  // The texts of ids, in their order.
  std::vector<std::string_view> texts(const std::vector<std::uint32_t>& ids) const;

 private:
  static constexpr std::size_t BLOCK = std::size_t(1) << 20;
  std::size_t slot_of(std::string_view text) const;  // its slot, or the empty one it would take
  void grow();
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;  // the free part of the last block
  std::size_t room_ = 0;  // its bytes
  std::vector<std::string_view> views_;
  std::vector<std::uint32_t> slots_;  // number + 1; 0 for an empty slot
};

// One mark per address number, cleared by the numbers that were marked.
class AddressMarks {
 public:
  // Marks id; false when it was marked already.
  bool mark(std::uint32_t id);
  bool marked(std::uint32_t id) const { return id < marks_.size() && marks_[id]; }
  void clear(const std::vector<std::uint32_t>& ids);

 private:
  std::vector<bool> marks_;
};

}  // namespace zelto::report
