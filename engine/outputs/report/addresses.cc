// Addresses: texts in 1 MiB blocks (a longer one in a block of its own),
// found by open addressing with linear probing, the table kept at most half
// full.
#include "addresses.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include "core/name_hash.h"

namespace zelto::report {

// Stores each distinct text once and gives it a number, counting from 0. add and find both go
// through slot_of, which probes from the text's hash to its slot or to the first empty one; slots
// hold number + 1, so 0 can mean empty. The table size must stay a power of two for the mask to
// work, and at least one slot must be empty or the probe would not end.
std::size_t Addresses::slot_of(std::string_view text) const {
  std::size_t mask = slots_.size() - 1;
  std::size_t i = NameHash{}(text)&mask;
  while (slots_[i] != 0 && views_[slots_[i] - 1] != text) i = (i + 1) & mask;
  return i;
}

void Addresses::grow() {
  std::vector<std::uint32_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
  for (std::uint32_t s : old) {
    if (s != 0) slots_[slot_of(views_[s - 1])] = s;
  }
}

std::optional<std::uint32_t> Addresses::find(std::string_view text) const {
  if (slots_.empty()) return std::nullopt;
  std::uint32_t s = slots_[slot_of(text)];
  if (s == 0) return std::nullopt;
  return s - 1;
}

std::uint32_t Addresses::add(std::string_view text) {
  // Growing comes before the search, because it moves the slots and because slot_of needs a table
  // that is not empty. 1024 slots hold 512 texts; the next add doubles them.
  if ((views_.size() + 1) * 2 > slots_.size()) grow();
  std::size_t i = slot_of(text);
  if (slots_[i] != 0) return slots_[i] - 1;
  // What is left of the old block stays unused. Earlier texts do not move, so their views remain
  // valid.
  if (text.size() > room_) {
    std::size_t size = std::max(BLOCK, text.size());
    blocks_.push_back(std::make_unique<char[]>(size));
    next_ = blocks_.back().get();
    room_ = size;
  }
  char* at = next_;
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  next_ += text.size();
  room_ -= text.size();
  views_.emplace_back(at, text.size());
  slots_[i] = static_cast<std::uint32_t>(views_.size());
  return slots_[i] - 1;
}

std::vector<std::string_view> Addresses::texts(const std::vector<std::uint32_t>& ids) const {
  std::vector<std::string_view> out;
  out.reserve(ids.size());
  for (std::uint32_t id : ids) out.push_back(views_[id]);
  return out;
}

bool AddressMarks::mark(std::uint32_t id) {
  // At least doubling keeps growth rare: from 6 marks, id 6 leads to 12.
  if (id >= marks_.size()) marks_.resize(std::max<std::size_t>(id + 1, marks_.size() * 2));
  if (marks_[id]) return false;
  marks_[id] = true;
  return true;
}

void AddressMarks::clear(const std::vector<std::uint32_t>& ids) {
  for (std::uint32_t id : ids) {
    if (id < marks_.size()) marks_[id] = false;
  }
}

}  // namespace zelto::report
