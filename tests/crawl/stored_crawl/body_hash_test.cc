// A body hash gives back exactly the text the crawl stored, whether it was
// a SHA-1 in hex (kept as its bytes) or anything else.
#include "crawl/stored_crawl/body_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelto::checks {
namespace {

TEST(BodyHash, GivesBackTheStoredText) {
  const std::vector<std::string> kStored = {
      "",
      "da39a3ee5e6b4b0d3255bfef95601890afd80709",
      "0000000000000000000000000000000000000000",
      "ffffffffffffffffffffffffffffffffffffffff",
      "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709",   // upper case
      "da39a3ee5e6b4b0d3255bfef95601890afd8070",    // 39 digits
      "da39a3ee5e6b4b0d3255bfef95601890afd807090",  // 41 digits
      "da39a3ee5e6b4b0d3255bfef95601890afd8070g",   // not a digit
      "da39a3ee5e6b4b0d3255bfef95601890afd8070 ",
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
      "x",
  };
  TextBlocks texts;
  std::vector<BodyHash> hashes;
  for (const std::string& s : kStored) hashes.push_back(BodyHash::of(s, texts));
  for (std::size_t i = 0; i < kStored.size(); ++i) {
    EXPECT_EQ(hashes[i].str(), kStored[i]) << i;
    EXPECT_EQ(hashes[i].empty(), kStored[i].empty()) << i;
  }
}

}  // namespace
}  // namespace zelto::checks
