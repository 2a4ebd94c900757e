// A crawl's link graph by source, for walks over it: 4 bytes a link, each
// source's targets one run of them, in the order they were read. Built in
// two passes over the same links, so nothing but the graph itself is ever
// held, however the crawl interleaved its pages' links:
//
//   LinkRuns g;
//   for each link: g.count(source);
//   g.lay_out();
//   for each link, in the same order: g.add(source, target);
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zelto::checks {

class LinkRuns {
 public:
  // Room for the sources numbered below n, made once.
  void reserve(std::size_t n) { at_.reserve(n + 2); }
  // First pass: one call per link of source.
  void count(std::uint32_t source) {
    if (source + std::size_t{2} >= at_.size()) at_.resize(source + std::size_t{3}, 0);
    ++at_[source + std::size_t{2}];
  }
  // Between the passes: room for every counted link.
  void lay_out();
  // Second pass: the links again, in the order counted.
  void add(std::uint32_t source, std::uint32_t target) {
    const std::size_t s = source + std::size_t{1};
    if (s + 1 >= at_.size() || at_[s] >= to_.size()) return;  // never counted
    to_[at_[s]++] = target;
  }
  // The targets of source (none for a source never counted).
  std::pair<const std::uint32_t*, const std::uint32_t*> targets(std::uint32_t source) const {
    if (source + std::size_t{1} >= at_.size()) return {nullptr, nullptr};
    return {to_.data() + at_[source], to_.data() + at_[source + std::size_t{1}]};
  }

 private:
  // Counting: at_[s + 2] is the count of s. Laid out: at_[s + 1] the first
  // free place of s, then, once added, its end; at_[s] its start.
  std::vector<std::uint32_t> at_;
  std::vector<std::uint32_t> to_;
};

}  // namespace zelto::checks
