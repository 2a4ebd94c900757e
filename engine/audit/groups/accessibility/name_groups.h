// Elements grouped by a text of theirs that may be long (an accessible
// name), in the order each text was first met. A distinct text is held as
// its hash and the first element that gave it, and compared whole by
// computing that element's text again: a page whose elements nest each
// inside the one before (links never closed) gives each one a name holding
// the rest of the page, too much to keep a copy of per element.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>
#include "core/name_hash.h"

#include "model.h"

namespace zelto::checks::accessibility {

class NameGroups {
 public:
  explicit NameGroups(std::function<std::string(Node)> text_of) : text_of_(std::move(text_of)) {}

  // The group of e, whose text is t (what text_of gives for e).
  std::size_t add(Node e, const std::string& t) {
    const std::size_t h = NameHash{}(t);
    auto [from, to] = by_hash_.equal_range(h);
    for (auto it = from; it != to; ++it) {
      if (text_of_(firsts_[it->second]) == t) return it->second;
    }
    by_hash_.emplace(h, firsts_.size());
    firsts_.push_back(e);
    return firsts_.size() - 1;
  }
  std::size_t size() const { return firsts_.size(); }
  std::string text(std::size_t group) const { return text_of_(firsts_[group]); }

 private:
  std::function<std::string(Node)> text_of_;
  std::vector<Node> firsts_;
  std::unordered_multimap<std::size_t, std::size_t> by_hash_;
};

}  // namespace zelto::checks::accessibility
