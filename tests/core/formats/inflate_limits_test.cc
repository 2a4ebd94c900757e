// The inflate caps on both sides of each limit, and sizes as sentences say
// them.
#include <gtest/gtest.h>

#include "core/inflate_limits.h"

namespace zelto {
namespace {

struct WithinCase {
  std::uint64_t inflated, packed;
  bool within;
  const char* why;
};

TEST(InflateLimits, BothSidesOfEachLimit) {
  const InflateLimits limits{.max_bytes = 1000, .ratio_floor = 100, .max_ratio = 10};
  const WithinCase cases[] = {
      {1000, 100, true, "at the size cap, at the ratio"},
      {1001, 1000, false, "one byte past the size cap"},
      {100, 1, true, "up to the floor any ratio passes"},
      {111, 10, false, "past the floor, eleven whole times"},
      {101, 10, true, "the ratio counts whole times: 10.1 is ten"},
      {110, 11, true, "past the floor, exactly ten times"},
      {500, 0, false, "nothing packed counts as one byte"},
  };
  for (const WithinCase& c : cases) {
    EXPECT_EQ(inflate_within(limits, c.inflated, c.packed), c.within) << c.why;
  }
}

TEST(InflateLimits, SizesInWords) {
  EXPECT_EQ(size_words(1ull << 30), "1 GiB");
  EXPECT_EQ(size_words(64ull << 20), "64 MiB");
  EXPECT_EQ(size_words(3ull << 30), "3 GiB");
  EXPECT_EQ(size_words(1500), "1500 bytes");
  EXPECT_EQ(size_words(0), "0 bytes");
}

}  // namespace
}  // namespace zelto
