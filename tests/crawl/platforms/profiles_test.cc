// The crawl profiles against the signature table they name.
#include <gtest/gtest.h>

#include "crawl/platforms/platforms.h"

namespace zelto::platforms {
namespace {

TEST(Profiles, EveryProfileAndItsBaseIsAPlatformOfTheTable) {
  for (const Profile& p : profile_table()) {
    EXPECT_NE(platform(p.key), nullptr) << p.key;
    if (!p.extends.empty()) {
      EXPECT_NE(platform(p.extends), nullptr) << p.extends;
    }
    // A returned record is the caller's: changing it leaves the table alone.
    Json first = profile(p.key, true);
    first["exclude"].push_back("changed");
    EXPECT_EQ(profile(p.key, true)["exclude"].size() + 1, first["exclude"].size()) << p.key;
  }
}

}  // namespace
}  // namespace zelto::platforms
