// A crawl's link graph by source, for walks over it: the targets as read
// (4 bytes a link), each source's targets one run of them. Links read
// grouped by source, as the crawl stores a page's links, are used as they
// are; otherwise they are laid out by source once (arrival order kept
// within a source).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zelto::checks {

class LinkRuns {
 public:
  // The targets of source (numbers below the graph's size).
  std::pair<const std::uint32_t*, const std::uint32_t*> targets(std::uint32_t source) const {
    return {to_.data() + begin_[source], to_.data() + end_[source]};
  }

 private:
  friend LinkRuns link_runs(std::size_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>,
                            std::vector<std::uint32_t>);
  std::vector<std::uint32_t> to_;
  std::vector<std::uint32_t> begin_, end_;  // per source
};

// The graph of n numbers whose targets are `to`, read in `runs`: (source,
// index in to of the run's first target), in the order read.
LinkRuns link_runs(std::size_t n, std::vector<std::pair<std::uint32_t, std::uint32_t>> runs,
                   std::vector<std::uint32_t> to);

}  // namespace zelto::checks
