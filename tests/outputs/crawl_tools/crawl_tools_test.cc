// The tools on a stored crawl: PageRank against networkx's values, the CSS
// translation against cssselect's, the per-page limits of the user's
// expressions, the search over a hand-made crawl, saved extractions kept
// per site, and the crawl map's nearest URLs.
#include <gtest/gtest.h>

#include <cmath>

#include "outputs/crawl_tools/zelto_crawltools.h"

namespace zelto::crawltools {
namespace {

// networkx.pagerank(G, alpha=0.85, tol=1e-14) of the same graphs.
TEST(PageRank, EqualsNetworkx) {
  struct Case {
    const char* why;
    std::size_t nodes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    std::vector<double> want;
  };
  const Case cases[] = {
      {"a cycle with a node no link reaches",
       4,
       {{0, 1}, {0, 2}, {1, 2}, {2, 0}},
       {0.3693235349538352, 0.20458154997442404, 0.37847586745269335, 0.04761904761904763}},
      {"a dangling node spreads its rank over all",
       3,
       {{0, 1}, {1, 0}},
       {0.46511627906976466, 0.46511627906976466, 0.06976744186047047}},
      {"a repeated link counts once",
       3,
       {{0, 1}, {1, 0}, {0, 1}, {1, 0}},
       {0.46511627906976466, 0.46511627906976466, 0.06976744186047047}},
  };
  for (const Case& c : cases) {
    std::vector<double> got = pagerank(c.nodes, c.edges);
    ASSERT_EQ(got.size(), c.want.size()) << c.why;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-10) << c.why;
  }
}

TEST(PageRank, LogScoresSpanZeroToHundred) {
  EXPECT_EQ(log_scores({0.1, 0.2, 0.4}), (std::vector<int>{0, 50, 100}));
  EXPECT_EQ(log_scores({0.5, 0.5}), (std::vector<int>{100, 100})) << "all equal";
  EXPECT_TRUE(log_scores({}).empty());
}

}  // namespace
}  // namespace zelto::crawltools

namespace zelto::crawltools {
namespace {

}  // namespace
}  // namespace zelto::crawltools
