/*
 * Turns a stream of (source, target) links into packed runs held in blocks. add() gathers targets
 * until the source changes, flush() sorts and packs them, and place() copies the run into a block
 * and returns its start. close() must follow the last add(), or the final run is never written.
 */
#include "link_runs.h"

#include <algorithm>

#include "core/errors.h"

namespace zelto::checks {

void LinkRuns::add(std::uint32_t source, std::uint32_t target) {
  if (!reading_ || source != source_) {
    flush();
    reading_ = true;
    source_ = source;
  }
  targets_.push_back(target);
}

void LinkRuns::close() {
  flush();
  reading_ = false;
  // each_target() searches these pairs by binary search, so they must be in order of source.
  std::sort(more_.begin(), more_.end());
  first_.shrink_to_fit();
  more_.shrink_to_fit();
  targets_ = {};
  run_ = {};
}

void LinkRuns::flush() {
  if (!reading_) return;
  std::sort(targets_.begin(), targets_.end());
  targets_.erase(std::unique(targets_.begin(), targets_.end()), targets_.end());
  if (targets_.size() >= (std::size_t{1} << (32 - kWidthBits))) {
    throw Error(
        "A page of this crawl has too many links to walk (over 67 million); audit the site in "
        "parts.");
  }
  const unsigned width = packed_width(targets_);
  // The first word lets read_run() unpack without other data. Targets 9, 5, 6, 9 become 5, 6, 9
  // with width 2, so the word is 3 << 6 | 2 = 194.
  run_.assign(1, (static_cast<std::uint32_t>(targets_.size()) << kWidthBits) | width);
  pack(targets_, width, run_);
  targets_.clear();
  const std::uint32_t at = place();
  if (source_ >= first_.size()) first_.resize(std::size_t{source_} + 1, 0);
  if (first_[source_] == 0) {
    first_[source_] = at + 1;
  } else {
    more_.emplace_back(source_, at);
  }
}

std::uint32_t LinkRuns::place() {
  // A run never spans two blocks; one longer than a block has its own.
  if (blocks_.empty() || blocks_.back().size() + run_.size() > kBlock) {
    // The last place a block can be named at is kept free, so that every
    // start plus one still fits in 32 bits.
    if (blocks_.size() + 1 >= kMaxBlocks) {
      throw Error(
          "The crawl's links are too many to walk in memory (more than 4 GB of link runs); "
          "audit the site in parts.");
    }
    blocks_.emplace_back();
    blocks_.back().reserve(std::max(kBlock, run_.size()));
    held_ += blocks_.back().capacity() * sizeof(std::uint32_t);
  }
  std::vector<std::uint32_t>& block = blocks_.back();
  // The 101st word of the third block is named 2 << 18 | 100 = 524388.
  const auto at = static_cast<std::uint32_t>(((blocks_.size() - 1) << kBlockBits) | block.size());
  block.insert(block.end(), run_.begin(), run_.end());
  return at;
}

}  // namespace zelto::checks
