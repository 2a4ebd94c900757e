// gzip inflating for every reader of packed data: what is whole, what the cap
// cuts, what a running check stops, and how a short or damaged file is told.
#include "core/gzip.h"

#include <gtest/gtest.h>

#include <string>

#include "answer.h"

namespace zelto {
namespace {

TEST(Gunzip, InflatesUnderTheCap) {
  // Content of exactly the cap is whole; one byte more is cut at the cap.
  const std::size_t cap = 64 << 10;
  struct Case {
    std::size_t size;
    bool cut;
  };
  for (Case c : {Case{0, false}, Case{cap - 1, false}, Case{cap, false}, Case{cap + 1, true},
                 Case{3 * cap, true}}) {
    Gunzipped g = gunzip(testkit::gzip_compress(std::string(c.size, 'a')), {.cap = cap});
    EXPECT_EQ(g.cut, c.cut) << c.size;
    EXPECT_EQ(g.data, std::string(std::min(c.size, cap), 'a')) << c.size;
  }
}

TEST(Gunzip, ReadsEveryMemberOrTheFirst) {
  // "gzip a; gzip b; cat" gives one file of two members, which gzip -d reads whole.
  std::string two = testkit::gzip_compress("first ") + testkit::gzip_compress("second");
  EXPECT_EQ(gunzip(two).data, "first second");
  EXPECT_EQ(gunzip(two, {.every_member = false}).data, "first ");
}

TEST(Gunzip, TellsShortDataFromDamagedData) {
  std::string whole = testkit::gzip_compress(std::string(100000, 'x') + "tail");
  struct Case {
    const char* why;
    std::string packed;
    bool truncated;
  };
  const Case cases[] = {
      {"cut in half", whole.substr(0, whole.size() / 2), true},
      {"only the header", whole.substr(0, 10), true},
      {"the magic bytes and then text", std::string("\x1f\x8b") + "not gzip at all", false},
      {"plain text", "hello", false},
  };
  for (const Case& c : cases) {
    try {
      gunzip(c.packed);
      ADD_FAILURE() << c.why << ": inflated";
    } catch (const GzipError& e) {
      EXPECT_EQ(e.truncated(), c.truncated) << c.why << ": " << e.what();
      EXPECT_FALSE(std::string(e.what()).empty()) << c.why;
    }
  }
}

TEST(Gunzip, ARunningCheckSeesGrowingCountsAndCanStop) {
  std::string packed = testkit::gzip_compress(std::string(1 << 20, 'z'));
  std::uint64_t last = 0;
  int calls = 0;
  Gunzipped g = gunzip(packed, {.check = [&](std::uint64_t inflated, std::uint64_t read) {
                         EXPECT_GE(inflated, last);
                         EXPECT_LE(read, packed.size());
                         last = inflated;
                         ++calls;
                       }});
  EXPECT_EQ(last, 1u << 20);
  EXPECT_GT(calls, 1);
  EXPECT_EQ(g.data.size(), 1u << 20);

  struct TooBig {};
  EXPECT_THROW(gunzip(packed, {.check =
                                   [](std::uint64_t inflated, std::uint64_t) {
                                     if (inflated > 100000) throw TooBig{};
                                   }}),
               TooBig);
}

}  // namespace
}  // namespace zelto
