// The link graph by source: every source gets each of its targets, whether
// its links are read together, come back later or repeat, and however far
// apart the targets' numbers lie; a source never added has none.
#include <gtest/gtest.h>

#include <set>

#include "crawl/stored_crawl/link_runs.h"

namespace zelto::checks {
namespace {

using Edges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // source, target

std::set<std::uint32_t> targets_of(const LinkRuns& g, std::uint32_t u) {
  std::set<std::uint32_t> out;
  g.each_target(u, [&](std::uint32_t v) { out.insert(v); });
  return out;
}

TEST(LinkRuns, GivesEachSourceEveryTarget) {
  struct Case {
    const char* name;
    Edges edges;
    std::vector<std::set<std::uint32_t>> want;  // by source 0..3
  };
  const std::uint32_t far = 4'000'000'000u;
  const std::vector<Case> cases = {
      {"grouped", {{2, 0}, {2, 3}, {0, 1}, {0, 2}, {0, 1}}, {{1, 2}, {}, {0, 3}, {}}},
      {"a source read again later",
       {{0, 1}, {2, 3}, {0, 2}, {3, 0}, {2, 1}, {0, 3}},
       {{1, 2, 3}, {}, {3, 1}, {0}}},
      {"no links", {}, {{}, {}, {}, {}}},
      {"only the first source links", {{0, 3}, {0, 0}}, {{3, 0}, {}, {}, {}}},
      {"only the last source links", {{3, 1}, {3, 3}}, {{}, {}, {}, {1, 3}}},
      {"a source between links none", {{1, 0}, {3, 2}, {1, 3}}, {{}, {0, 3}, {}, {2}}},
      {"targets far apart and out of order",
       {{1, far}, {1, 0}, {1, 200}, {1, far + 1}, {1, 16384}, {1, 16383}},
       {{}, {0, 200, 16383, 16384, far, far + 1}, {}, {}}},
  };
  for (const auto& c : cases) {
    LinkRuns g;
    for (const auto& [a, b] : c.edges) g.add(a, b);
    g.close();
    for (std::uint32_t u = 0; u < 4; ++u)
      EXPECT_EQ(targets_of(g, u), c.want[u]) << c.name << " " << u;
  }
}

// A page's repeated links are kept once, so a walk reads each target of a
// stretch of links once.
TEST(LinkRuns, RepeatedLinksOfAStretchAreKeptOnce) {
  LinkRuns g;
  for (int i = 0; i < 1000; ++i) g.add(7, static_cast<std::uint32_t>(i % 10) * 1000);
  g.close();
  std::vector<std::uint32_t> read;
  g.each_target(7, [&](std::uint32_t v) { read.push_back(v); });
  EXPECT_EQ(read,
            (std::vector<std::uint32_t>{0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000}));
}

// Runs fill block after block, a run longer than a block in one of its
// own, and every source still reads back its own targets.
TEST(LinkRuns, RunsSpreadOverBlocksReadBack) {
  LinkRuns g;
  const std::uint32_t sources = 40000;
  for (std::uint32_t s = 0; s < sources; ++s) {
    for (std::uint32_t k = 0; k < 20; ++k) g.add(s, s * 7919u + k * 100003u);
  }
  const std::uint32_t big = sources;  // a million targets 4,000 apart: over a block
  for (std::uint32_t k = 0; k < 1000000; ++k) g.add(big, k * 4000u);
  g.add(big + 1, 5);
  g.close();
  EXPECT_GT(g.bytes(), std::size_t{3} << 20);
  for (std::uint32_t s : {0u, 1u, 12345u, sources - 1}) {
    std::vector<std::uint32_t> read, want;
    g.each_target(s, [&](std::uint32_t v) { read.push_back(v); });
    for (std::uint32_t k = 0; k < 20; ++k) want.push_back(s * 7919u + k * 100003u);
    EXPECT_EQ(read, want) << s;
  }
  std::size_t n = 0;
  bool in_order = true;
  g.each_target(big, [&](std::uint32_t v) { in_order = in_order && v == n++ * 4000u; });
  EXPECT_EQ(n, 1000000u);
  EXPECT_TRUE(in_order);
  std::vector<std::uint32_t> last;
  g.each_target(big + 1, [&](std::uint32_t v) { last.push_back(v); });
  EXPECT_EQ(last, std::vector<std::uint32_t>{5});
}

}  // namespace
}  // namespace zelto::checks
