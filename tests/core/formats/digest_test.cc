// Digests against the FIPS 180 and RFC 4231 examples and Python's hashlib
// (the values below were taken from it), binary input and long input
// included.
#include <gtest/gtest.h>

#include <string>

#include "core/digest.h"

namespace zelto {
namespace {

struct DigestCase {
  std::string data;
  const char* sha1;
  const char* sha256;
};

const DigestCase kDigests[] = {
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {std::string("a\0b\xff\xfe", 5), "14b226d17413a44ba24282c359211067b3c26f24",
     "cd4b9883b415f9162afedbfaa201b8efb8545a9db945af394f022277cdb14752"},
    {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Digest, Sha1AndSha256MatchTheStandardValues) {
  for (const auto& c : kDigests) {
    SCOPED_TRACE(c.data.substr(0, 8));
    EXPECT_EQ(sha1_hex(c.data), c.sha1);
    EXPECT_EQ(sha256_hex(c.data), c.sha256);
  }
}

struct HmacCase {
  std::string key;
  std::string data;
  const char* mac;
};

const HmacCase kMacs[] = {
    {"Jefe", "what do ya want for nothing?",
     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    // A key longer than the block is hashed first.
    {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
};

TEST(Digest, HmacSha256MatchesRfc4231) {
  for (const auto& c : kMacs) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(hmac_sha256_hex(c.key, c.data), c.mac);
  }
}

}  // namespace
}  // namespace zelto
