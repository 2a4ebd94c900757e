// The link graph by source: links read grouped by source and links whose
// sources come back later give each source its targets in the order read;
// a source never counted, below or past the counted ones, has none.
#include <gtest/gtest.h>

#include "crawl/stored_crawl/link_runs.h"

namespace zelto::checks {
namespace {

using Edges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // source, target

std::vector<std::uint32_t> targets_of(const LinkRuns& g, std::uint32_t u) {
  auto [begin, end] = g.targets(u);
  return {begin, end};
}

TEST(LinkRuns, GivesEachSourceItsTargetsInTheOrderRead) {
  struct Case {
    const char* name;
    Edges edges;
    std::vector<std::vector<std::uint32_t>> want;  // by source 0..3
  };
  const std::vector<Case> cases = {
      {"grouped", {{2, 0}, {2, 3}, {0, 1}, {0, 2}, {0, 1}}, {{1, 2, 1}, {}, {0, 3}, {}}},
      {"a source read again later",
       {{0, 1}, {2, 3}, {0, 2}, {3, 0}, {2, 1}, {0, 3}},
       {{1, 2, 3}, {}, {3, 1}, {0}}},
      {"no links", {}, {{}, {}, {}, {}}},
      {"only the first source links", {{0, 3}, {0, 0}}, {{3, 0}, {}, {}, {}}},
      {"only the last source links", {{3, 1}, {3, 3}}, {{}, {}, {}, {1, 3}}},
      {"a source between links none", {{1, 0}, {3, 2}, {1, 3}}, {{}, {0, 3}, {}, {2}}},
  };
  for (const auto& c : cases) {
    LinkRuns g;
    for (const auto& [a, b] : c.edges) g.count(a);
    g.lay_out();
    for (const auto& [a, b] : c.edges) g.add(a, b);
    for (std::uint32_t u = 0; u < 4; ++u)
      EXPECT_EQ(targets_of(g, u), c.want[u]) << c.name << " " << u;
  }
}

}  // namespace
}  // namespace zelto::checks
