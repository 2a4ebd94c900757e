// The keyed hash of outside names: one value a name within a process,
// views and strings alike, and names built to share one std::hash value
// spread over as many values as ordinary names do.
#include "core/name_hash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "colliding_names.h"

namespace zelto {
namespace {

TEST(NameHash, ANameHasOneValueWhereverItIsHashed) {
  const std::string name = "https://shop.test/a?b=c";
  const std::size_t here = NameHash{}(name);
  EXPECT_EQ(NameHash{}(std::string_view(name)), here);
  EXPECT_EQ(NameHash{}(name.c_str()), here);
  std::size_t there = 0;
  std::thread([&] { there = NameHash{}(name); }).join();
  EXPECT_EQ(there, here) << "one key for the whole process";
  EXPECT_NE(NameHash{}(""), NameHash{}(std::string(1, '\0')));
}

TEST(NameHash, NamesBuiltToShareOneStdHashValueSpreadOut) {
  const auto built = testkit::colliding_names("/p/", 4096);
  std::set<std::size_t> values, buckets;
  for (const std::string& n : built) {
    values.insert(NameHash{}(n));
    buckets.insert(NameHash{}(n) % 4099);
  }
  EXPECT_EQ(values.size(), built.size());
  // 4,096 names in 4,099 buckets fill about 63 % of them at random.
  EXPECT_GT(buckets.size(), 2400u);
}

// The maps and sets of names find what was put in them by any form of
// the name.
TEST(NameHash, MapsAndSetsFindANameByAnyOfItsForms) {
  NameMap<int> counts;
  counts["/a"] += 1;
  counts[std::string("/a")] += 1;
  EXPECT_EQ(counts.find(std::string_view("/a"))->second, 2);
  EXPECT_TRUE(counts.contains("/a"));
  NameSet seen{"x", "y"};
  EXPECT_TRUE(seen.contains(std::string_view("y")));
  const std::string text = "one two";
  NameViewSet views{std::string_view(text).substr(0, 3)};
  EXPECT_TRUE(views.contains("one"));
}

}  // namespace
}  // namespace zelto
