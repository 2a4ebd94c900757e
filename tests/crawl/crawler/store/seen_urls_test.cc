// The crawl's set of addresses already queued: every address added is
// found, and no other, through each growth of its table.
#include "crawl/crawler/store/seen_urls.h"

#include <gtest/gtest.h>

#include <string>

using zelto::crawl::SeenUrls;

namespace {

std::string url(int i) {
  return "https://site.test/p/" + std::to_string(i);
}

}  // namespace

TEST(SeenUrls, FindsWhatWasAddedThroughGrowth) {
  // Sizes around the first tables' limit (64 parts of 14 in 16 slots) and
  // many growths on, where each part grows by a quarter; every address added
  // twice, half of them again later.
  for (int n : {0, 1, 14, 15, 895, 896, 897, 5000, 200000}) {
    SeenUrls seen;
    for (int i = 0; i < n; ++i) {
      seen.add(url(i));
      seen.add(url(i));
    }
    for (int i = 0; i < n; i += 2) seen.add(url(i));
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(n)) << n;
    for (int i = 0; i < n; ++i) ASSERT_TRUE(seen.contains(url(i))) << n << " " << i;
    for (int i = n; i < n + 2000; ++i) ASSERT_FALSE(seen.contains(url(i))) << n << " " << i;
  }
}

TEST(SeenUrls, TextsThatDifferSlightlyStayApart) {
  SeenUrls seen;
  const std::string texts[] = {"", "a", "a ", "A", std::string("a\0b", 3), std::string("a\0c", 3)};
  for (const auto& t : texts) {
    EXPECT_FALSE(seen.contains(t)) << t;
    seen.add(t);
    EXPECT_TRUE(seen.contains(t)) << t;
  }
  EXPECT_EQ(seen.size(), 6u);
}
