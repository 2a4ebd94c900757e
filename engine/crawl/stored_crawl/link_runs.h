// A crawl's link graph by source, for walks over it, built in one pass over
// the links as they are read (a page's links come together, so each page's
// targets are gathered while its rows go by):
//
//   LinkRuns g;
//   for each link: g.add(source, target);
//   g.close();
//   g.each_target(source, [](std::uint32_t target) { ... });
//
// Each run of a source's links is kept as its distinct targets, sorted and
// packed as their gaps (packed_set.h): a page's few dozen targets among a
// site's addresses lie a few thousand apart, so a link takes about two
// bytes where a plain number takes four. A source whose links come back
// later (an import's rows may come in any order) gets a run for each
// stretch of them; a walk reads a target once more at most per stretch.
// The runs are written into blocks of 1 MiB that never move, so the graph
// never stands twice in memory while it grows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "packed_set.h"

namespace zelto::checks {

class LinkRuns {
 public:
  // Room for the sources numbered below n.
  void reserve(std::size_t n) { first_.reserve(n); }
  void add(std::uint32_t source, std::uint32_t target);
  // After the last add(): the last run is kept and the later runs sorted.
  void close();
  // Calls fn with each target of source (none for a source never added).
  template <typename Fn>
  void each_target(std::uint32_t source, Fn&& fn) const {
    if (source < first_.size() && first_[source] != 0) read_run(first_[source] - 1, fn);
    auto at =
        std::lower_bound(more_.begin(), more_.end(), std::make_pair(source, std::uint32_t{0}));
    for (; at != more_.end() && at->first == source; ++at) read_run(at->second, fn);
  }
  // Bytes held by the runs' blocks.
  std::size_t bytes() const { return held_; }

 private:
  // Blocks of 1 MiB, in 4-byte words.
  static constexpr int kBlockBits = 18;
  static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;
  // Where runs start: the block in the high bits, the word in it below.
  static constexpr std::uint32_t kMaxBlocks = std::uint32_t{1} << (32 - kBlockBits);
  // A run's first word: its count above the width of its gaps.
  static constexpr int kWidthBits = 6;

  void flush();
  // Copies the packed run into a block; where it starts.
  std::uint32_t place();
  template <typename Fn>
  void read_run(std::uint32_t where, Fn& fn) const {
    const std::uint32_t* at = blocks_[where >> kBlockBits].data() + (where & (kBlock - 1));
    unpack(at + 1, at[0] >> kWidthBits, at[0] & ((1u << kWidthBits) - 1), read_);
    for (const std::uint32_t target : read_) fn(target);
  }

  std::vector<std::vector<std::uint32_t>> blocks_;
  std::size_t held_ = 0;
  std::vector<std::uint32_t> run_;           // the run being packed
  mutable std::vector<std::uint32_t> read_;  // the run being read
  // By source: where its first run starts, plus one; 0 for none.
  std::vector<std::uint32_t> first_;
  // The later runs of sources read again: (source, where the run starts).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> more_;
  // The run being read.
  bool reading_ = false;
  std::uint32_t source_ = 0;
  std::vector<std::uint32_t> targets_;
};

}  // namespace zelto::checks
