// The counter of the URL account: counts by text in first-counted order,
// through the growth of its lookup table.
#include "crawl/url_account/counter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zelto::acct::Counter;

namespace {

std::string key(int i) {
  return "https://site.test/blog/page/" + std::to_string(i) + "/";
}

}  // namespace

TEST(Counter, KeepsEveryKeyAndItsCountThroughGrowth) {
  // Sizes on both sides of each doubling of the table; every key counted
  // i % 3 + 1 times, some of them raised.
  for (int n : {0, 1, 8, 9, 16, 17, 1000, 5000}) {
    Counter c;
    for (int round = 0; round < 3; ++round)
      for (int i = 0; i < n; ++i)
        if (round <= i % 3) c.add(key(i));
    for (int i = 0; i < n; i += 7) c.raise(key(i), 10);
    ASSERT_EQ(c.size(), static_cast<std::size_t>(n)) << n;
    std::int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
      const std::int64_t want = i % 7 == 0 ? 10 : i % 3 + 1;
      ASSERT_EQ(c.get(key(i)), want) << n << " " << i;
      ASSERT_TRUE(c.has(key(i)));
      ASSERT_EQ(c.items()[i].first, key(i)) << "first-counted order";
      sum += want;
    }
    EXPECT_EQ(c.total(), sum);
    EXPECT_FALSE(c.has(key(n)));
    EXPECT_EQ(c.get(key(-1)), 0);
    EXPECT_EQ(c.size(), static_cast<std::size_t>(n)) << "reading makes no key";
  }
}

TEST(Counter, ACopyCountsOnItsOwn) {
  Counter a;
  for (int i = 0; i < 100; ++i) a.add(key(i), i);
  Counter b = a;
  for (int i = 100; i < 300; ++i) b.add(key(i));
  b.add(key(5), 1);
  EXPECT_EQ(a.size(), 100u);
  EXPECT_FALSE(a.has(key(150)));
  EXPECT_EQ(a.get(key(5)), 5);
  EXPECT_EQ(b.get(key(5)), 6);
  EXPECT_EQ(b.get(key(250)), 1);
  a = b;
  EXPECT_EQ(a.get(key(299)), 1);
  EXPECT_EQ(a.size(), 300u);
}

TEST(Counter, EmptyAndSimilarKeysStayApart) {
  Counter c;
  for (const std::string& k :
       std::vector<std::string>{"", "a", "a ", "A", std::string("a\0b", 3), "ab"})
    c.add(k);
  c.add("");
  EXPECT_EQ(c.size(), 6u);
  EXPECT_EQ(c.get(""), 2);
  EXPECT_EQ(c.get(std::string("a\0b", 3)), 1);
  EXPECT_EQ(c.get("a"), 1);
  EXPECT_EQ(c.most_common(1)[0].first, "");
}
