// The iterator of the crawl context's compact containers, whose elements
// are made on the fly from a position: `owner.value_at(position)` gives
// each one by value (a pair of references into the container).
#pragma once

#include <cstddef>

namespace zelto::checks {

template <typename Owner>
class PositionIterator {
 public:
  using value_type = typename Owner::value_type;
  struct Arrow {
    value_type v;
    const value_type* operator->() const { return &v; }
  };

  PositionIterator(const Owner* owner, std::size_t at) : owner_(owner), at_(at) {}
  value_type operator*() const { return owner_->value_at(at_); }
  Arrow operator->() const { return Arrow{**this}; }
  PositionIterator& operator++() {
    ++at_;
    return *this;
  }
  bool operator==(const PositionIterator& o) const { return at_ == o.at_; }
  bool operator!=(const PositionIterator& o) const { return at_ != o.at_; }
  std::size_t position() const { return at_; }

 private:
  const Owner* owner_;
  std::size_t at_;
};

}  // namespace zelto::checks
