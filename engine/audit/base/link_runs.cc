/*
 * Builds a begin and end index into one target array for each source, in one pass when no source
 * returns, else by a counting layout.
 */
#include "link_runs.h"

namespace zelto::checks {

LinkRuns link_runs(std::size_t n, std::vector<std::pair<std::uint32_t, std::uint32_t>> runs,
                   std::vector<std::uint32_t> to) {
  LinkRuns g;
  g.begin_.assign(n, 0);
  g.end_.assign(n, 0);
  auto end_of = [&](std::size_t r) {
    return r + 1 < runs.size() ? runs[r + 1].second : static_cast<std::uint32_t>(to.size());
  };
  bool grouped = true;
  for (std::size_t r = 0; r < runs.size() && grouped; ++r) {
    const std::uint32_t source = runs[r].first;
    // A nonempty run ends at 1 or more, so a nonzero end means the source was seen before.
    grouped = g.end_[source] == 0;  // a run is never empty
    g.begin_[source] = runs[r].second;
    g.end_[source] = end_of(r);
  }
  if (grouped) {
    g.to_ = std::move(to);
    return g;
  }
  // A source read in more than one run: its targets laid out together.
  std::vector<std::uint32_t> count(n, 0);
  for (std::size_t r = 0; r < runs.size(); ++r) count[runs[r].first] += end_of(r) - runs[r].second;
  std::uint32_t at = 0;
  // Runs (0,0), (2,3), (0,5) over 6 targets count 4 for source 0 and 2 for source 2, giving the
  // ranges 0-4, 4-4 and 4-6. This overwrites what the stopped loop above left.
  for (std::size_t u = 0; u < n; ++u) {
    g.begin_[u] = at;
    at += count[u];
    g.end_[u] = at;
  }
  std::vector<std::uint32_t> fill(g.begin_);
  std::vector<std::uint32_t> laid(to.size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    for (std::uint32_t k = runs[r].second; k < end_of(r); ++k) laid[fill[runs[r].first]++] = to[k];
  }
  g.to_ = std::move(laid);
  return g;
}

}  // namespace zelto::checks
