/*
 * Packs links into one flat array in which each source owns a slice, built as the links arrive.
 * Consecutive links from one source form a run, which is sorted and stripped of repeats when the
 * source changes; a later run of the same source is set aside and merged by finish(). Slices are
 * ready to read only after finish().
 */
#include "link_graph.h"

#include <algorithm>

#include "core/errors.h"

namespace zelto::crawltools {

namespace {

// Positions in to_ are kept as 32-bit numbers, so to_ may not outgrow them.
constexpr std::size_t kMostLinks = UINT32_MAX;

}  // namespace

LinkGraph::LinkGraph(std::size_t nodes, std::size_t links_hint) : begin_(nodes, 0), end_(nodes, 0) {
  if (links_hint > 0 && links_hint <= kMostLinks) to_.reserve(links_hint);
}

void LinkGraph::add(std::uint32_t from, std::uint32_t to) {
  if (from >= nodes() || to >= nodes()) throw Error("A link of the graph names a page it lacks.");
  // open_ starts at 0, itself a valid source, so reading_ tells whether a run is open.
  if (!reading_ || from != open_) {
    if (reading_) close_run();
    open_ = from;
    open_begin_ = static_cast<std::uint32_t>(to_.size());
    reading_ = true;
  }
  if (to_.size() >= kMostLinks) throw Error("The crawl has more links than Link Score can hold.");
  to_.push_back(to);
}

// Sorts the run just read and drops its repeats.
void LinkGraph::close_run() {
  // The run is the tail of to_, so erasing here moves no earlier slice.
  auto first = to_.begin() + open_begin_;
  std::sort(first, to_.end());
  to_.erase(std::unique(first, to_.end()), to_.end());
  auto end = static_cast<std::uint32_t>(to_.size());
  if (end_[open_] > begin_[open_]) {
    more_.emplace_back(open_, open_begin_, end);
  } else {
    begin_[open_] = open_begin_;
    end_[open_] = end;
  }
}

// Each source read in several runs gets one run of all its targets, after
// the others.
void LinkGraph::gather_repeated() {
  std::sort(more_.begin(), more_.end());
  std::vector<std::uint32_t> all;
  for (std::size_t i = 0; i < more_.size();) {
    std::uint32_t from = std::get<0>(more_[i]);
    // Runs {1, 4} and {2, 4} of one source end as {1, 2, 4}.
    all.assign(to_.begin() + begin_[from], to_.begin() + end_[from]);
    for (; i < more_.size() && std::get<0>(more_[i]) == from; ++i) {
      all.insert(all.end(), to_.begin() + std::get<1>(more_[i]),
                 to_.begin() + std::get<2>(more_[i]));
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    if (to_.size() + all.size() > kMostLinks) {
      throw Error("The crawl has more links than Link Score can hold.");
    }
    begin_[from] = static_cast<std::uint32_t>(to_.size());
    to_.insert(to_.end(), all.begin(), all.end());
    end_[from] = static_cast<std::uint32_t>(to_.size());
  }
  more_.clear();
  more_.shrink_to_fit();
}

void LinkGraph::finish() {
  if (reading_) close_run();
  reading_ = false;
  if (!more_.empty()) gather_repeated();
  // Summed from the slices, because to_ still holds the runs that gathering replaced.
  links_ = 0;
  for (std::size_t i = 0; i < nodes(); ++i) links_ += end_[i] - begin_[i];
}

}  // namespace zelto::crawltools
