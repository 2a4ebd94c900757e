// Texts held once each, many to a block, each named by a number in the
// order they were first given (0 is the empty text): the headings and page
// fields of a whole site, where one heading often stands on every page, or
// the evidence of a check's findings. A text costs its bytes and about a
// dozen more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "stored_text.h"

namespace zelto::checks {

class TextPool {
 public:
  TextPool();
  static constexpr std::uint32_t npos = static_cast<std::uint32_t>(-1);

  // The number of text, given to it the first time it is met.
  std::uint32_t id(std::string_view text);
  // The number of text when it was given, else npos.
  std::uint32_t find(std::string_view text) const;
  std::string_view at(std::uint32_t id) const { return texts_[id].view(); }
  // The text as it is held: one view for each number, however often the
  // text was given.
  StoredText stored(std::uint32_t id) const { return texts_[id]; }
  std::size_t size() const { return texts_.size(); }

 private:
  std::size_t slot_of(std::string_view text) const;
  void grow();
  TextBlocks blocks_;
  std::vector<StoredText> texts_;     // by number
  std::vector<std::uint32_t> slots_;  // number + 1; 0 for an empty slot
};

}  // namespace zelto::checks
