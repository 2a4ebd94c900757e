// The body index by hash: SHA-1 hashes kept as 20 bytes, other keys as
// written, the last line of a hash standing.
#include <gtest/gtest.h>

#include "folders/bodies/body_index.h"

namespace zelto::bodies {
namespace {

const std::string kA = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
const std::string kB = "da39a3ee5e6b4b0d3255bfef95601890afd8070a";  // sorts right after kA
const std::string kC = "00000000000000000000000000000000000000ff";

TEST(BodyIndex, FindsEachHashAsWritten) {
  BodyIndex index;
  index.add(kA, 10, 1);
  index.add(kB, 20, 2);
  index.add(kC, 30, 3);
  index.add(kA, 40, 4);  // a later line replaces the earlier
  index.add("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709", 50, 5);  // upper case: a key of its own
  index.add("import-key-7", 60, 6);
  index.seal();
  struct Case {
    std::string hash;
    std::optional<BodyIndex::Place> want;
  };
  const std::vector<Case> cases = {
      {kA, BodyIndex::Place{40, 4}},
      {kB, BodyIndex::Place{20, 2}},
      {kC, BodyIndex::Place{30, 3}},
      {"DA39A3EE5E6B4B0D3255BFEF95601890AFD80709", BodyIndex::Place{50, 5}},
      {"import-key-7", BodyIndex::Place{60, 6}},
      {"da39a3ee5e6b4b0d3255bfef95601890afd80708", std::nullopt},  // between none: absent
      {"da39a3ee5e6b4b0d3255bfef95601890afd8070", std::nullopt},   // one digit short
      {"Da39a3ee5e6b4b0d3255bfef95601890afd80709", std::nullopt},  // mixed case, not kept
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(index.find(c.hash), c.want) << c.hash;
  EXPECT_EQ(index.size(), 5u);
}

TEST(BodyIndex, AnEmptyIndexFindsNothing) {
  BodyIndex index;
  index.seal();
  EXPECT_TRUE(index.empty());
  EXPECT_EQ(index.find(kA), std::nullopt);
}

}  // namespace
}  // namespace zelto::bodies
