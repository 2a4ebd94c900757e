// A link graph by source for walks in (source, target) order: each source's
// targets ascending without repeats, 4 bytes a link. Links given grouped by
// source, as the crawl stores a page's links, are sorted run by run where
// they lie; a source given in several runs is gathered once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>
#include <vector>

namespace zelto::crawltools {

class LinkGraph {
 public:
  // A graph of `nodes` nodes; `links_hint` (at least the links to come, or
  // 0) reserves their room at once, so the targets never move.
  explicit LinkGraph(std::size_t nodes, std::size_t links_hint = 0);

  // A link from `from` to `to` (both below nodes()).
  void add(std::uint32_t from, std::uint32_t to);
  // Ends the adding; targets() and links() answer after it.
  void finish();

  std::size_t nodes() const { return begin_.size(); }
  // The distinct links.
  std::size_t links() const { return links_; }
  std::span<const std::uint32_t> targets(std::uint32_t from) const {
    return {to_.data() + begin_[from], to_.data() + end_[from]};
  }

 private:
  void close_run();
  void gather_repeated();

  std::vector<std::uint32_t> to_;
  std::vector<std::uint32_t> begin_, end_;  // per source, in to_
  // Runs of a source that had one before: (source, begin, end).
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> more_;
  std::uint32_t open_ = 0;        // the source of the run being read
  std::uint32_t open_begin_ = 0;  // where that run starts in to_
  bool reading_ = false;
  std::size_t links_ = 0;
};

}  // namespace zelto::crawltools
