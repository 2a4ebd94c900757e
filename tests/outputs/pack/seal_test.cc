// The locked bundle: what lock seals, python3-cryptography's AESGCM opens
// (and the reverse, for the earlier format's tag); any damage fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "core/digest.h"
#include "outputs/pack/pack.h"
#include "run_folder.h"

namespace zelto::pack {
namespace {

// Runs script through the shell and returns what it prints, without trailing newlines. The script
// sits in single quotes, so it must hold none itself; the Python below uses double quotes
// throughout.
std::string python(const std::string& script) {
  std::string cmd = "/usr/bin/python3 -c '" + script + "'";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << script;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Reads two digits at a time, "0a" giving byte 10; an odd last digit is dropped.
std::string unhex(const std::string& h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    out += char(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

const std::string JSON = R"({"format":"zelto-mirror-1","pages":[]})";

TEST(Seal, OpensAgainAndPythonOpensItUnderTheCurrentTag) {
  std::string gz = gzip9(JSON);
  Sealed s = lock(gz);
  ASSERT_EQ(s.key.size(), 32u);
  // AES-GCM keeps the plaintext's length; the 28 extra bytes are a 12-byte nonce in front and a
  // 16-byte tag at the end.
  ASSERT_EQ(s.blob.size(), gz.size() + 28);
  EXPECT_EQ(unlock(s.key, s.blob), JSON);
  std::string opened = python(
      "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
      "import gzip\n"
      "k=bytes.fromhex(\"" +
      hex(s.key) + "\"); b=bytes.fromhex(\"" + hex(s.blob) +
      "\")\n"
      "print(gzip.decompress(AESGCM(k).decrypt(b[:12], b[12:], b\"zelto-mirror-1\")).decode())");
  EXPECT_EQ(opened, JSON);
}

TEST(Seal, EveryLockDrawsItsOwnKeyAndNonce) {
  std::string gz = gzip9(JSON);
  Sealed a = lock(gz), b = lock(gz);
  EXPECT_NE(a.key, b.key);
  EXPECT_NE(a.blob.substr(0, 12), b.blob.substr(0, 12));
  EXPECT_NE(a.blob, b.blob);
  EXPECT_EQ(a.blob.size(), b.blob.size());
}

TEST(Seal, BlobsOfTheEarlierFormatOpenThroughTheSecondAttempt) {
  std::string out = python(
      "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
      "import gzip, os\n"
      "k=os.urandom(32); n=os.urandom(12)\n"
      "print(k.hex()); print((n+AESGCM(k).encrypt(n, gzip.compress(b\"legacy\"), "
      "b\"svx-mirror-1\")).hex())\n"
      "print((n+AESGCM(k).encrypt(n, gzip.compress(b\"other\"), b\"other-tag-1\")).hex())\n"
      "print((n+AESGCM(k).encrypt(n, b\"no gzip here\", b\"zelto-mirror-1\")).hex())");
  // The script prints four lines: the key, then three sealed blobs in hex. python strips the last
  // newline, so the third blob runs to the end of the string.
  auto l1 = out.find('\n'), l2 = out.find('\n', l1 + 1), l3 = out.find('\n', l2 + 1);
  std::string key = unhex(out.substr(0, l1));
  EXPECT_EQ(unlock(key, unhex(out.substr(l1 + 1, l2 - l1 - 1))), "legacy");
  EXPECT_THROW(unlock(key, unhex(out.substr(l2 + 1, l3 - l2 - 1))), UnlockError)
      << "a third tag opens under neither";
  EXPECT_THROW(unlock(key, unhex(out.substr(l3 + 1))), UnlockError)
      << "a seal that opens but holds no gzip goes on to the legacy attempt, which fails";
}

TEST(Seal, AnyDamageOrAnotherKeyFails) {
  Sealed s = lock(gzip9(JSON));
  // Both ends of the nonce (0, 11), the first and last ciphertext bytes (12, size - 17), the
  // blob's middle, and both ends of the tag. The set drops a position listed twice.
  std::set<std::size_t> spots = {
      0, 11, 12, s.blob.size() / 2, s.blob.size() - 17, s.blob.size() - 16, s.blob.size() - 1};
  for (std::size_t at : spots) {
    std::string bad = s.blob;
    bad[at] = static_cast<char>(bad[at] ^ 0x01);
    EXPECT_THROW(unlock(s.key, bad), UnlockError) << "byte " << at << " changed";
  }
  std::string other = lock("").key;
  EXPECT_THROW(unlock(other, s.blob), UnlockError) << "another key";
  EXPECT_THROW(unlock(s.key, s.blob.substr(0, s.blob.size() - 1)), UnlockError) << "cut short";
  EXPECT_THROW(unlock(s.key, s.blob.substr(0, 20)), UnlockError) << "shorter than nonce and tag";
  // 16 bytes is a valid AES key length, yet unlock has to refuse it.
  EXPECT_THROW(unlock(s.key.substr(0, 16), s.blob), UnlockError) << "a 128-bit key";
}

TEST(Seal, InflatingStopsAtTheCap) {
  std::string big(1 << 20, 'a');  // a megabyte of one letter squeezes to a kilobyte
  Sealed s = lock(gzip9(big));
  // The default cap lets all 1048576 bytes through; a cap of 1000 must throw, not return a
  // shortened text.
  EXPECT_EQ(unlock(s.key, s.blob).size(), big.size());
  EXPECT_THROW(unlock(s.key, s.blob, 1000), UnlockError);
}

TEST(Seal, KeyTextIsUrlSafeBase64WithoutPadding) {
  for (int i = 0; i < 50; ++i) {
    std::string k = lock("").key;
    std::string t = key_text(k);
    // 32 bytes are 256 bits: 42 characters carry 252 of them and a 43rd the last 4, filled up with
    // two zero bits.
    ASSERT_EQ(t.size(), 43u);
    for (char c : t)
      ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << t;
  }
  // All ones leave 1111 for the last character, filled up to 111100 = 60, which is written 8.
  EXPECT_EQ(key_text(std::string(32, '\xff')), std::string(42, '_') + "8");
  // Three 0xfb bytes split into 62, 63, 47, 59, written -_v7; ten such groups cover 30 bytes, and
  // the last two bytes give 62, 63, 44, written -_s.
  EXPECT_EQ(key_text(std::string(32, '\xfb')), "-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_s");
}

TEST(Seal, BlobIdHashesTheJoinedText) {
  EXPECT_EQ(blob_id("acct", "shop-2025"), sha256_hex("acct:shop-2025").substr(0, 20));
  // A literal id pins the result without going through sha256_hex.
  EXPECT_EQ(blob_id("test", "run1"), "34072ceadc169ce4127c");
  EXPECT_NE(blob_id("a", "b"), blob_id("b", "a"));
  // Both pairs join to a::b.
  EXPECT_EQ(blob_id("a:", "b"), blob_id("a", ":b")) << "only the joined text counts";
  std::string id = blob_id("x", "y");
  ASSERT_EQ(id.size(), 20u);
  for (char c : id)
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'));
}

}  // namespace
}  // namespace zelto::pack
