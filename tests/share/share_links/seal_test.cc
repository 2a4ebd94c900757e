// Sealing and naming: AES-256-GCM against NIST's CAVP vectors with the
// nonce source replaced, the layout every reader relies on, key texts and
// blob ids, and a file sealed in one pass and cut into pieces.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/digest.h"
#include "link_home.h"
#include "share/share_links/share_links.h"

namespace fs = std::filesystem;
namespace zl = zelto::link;

namespace {

// When this file is not there, the stream in vectors() never opens, the line loop ends at once and
// the list comes back empty. The size check in the NIST test is what turns that into a failure.
const char* VECTORS =
    "/usr/lib/python3/dist-packages/cryptography_vectors/ciphers/AES/GCM/gcmEncryptExtIV256.rsp";

// Two hex digits make one byte, so "0aff" gives 0x0a 0xff. Empty text gives an empty string, a
// last digit without a partner is dropped, and std::stoi throws on a pair that does not start as a
// number.
std::string unhex(const std::string& h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

struct Vector {
  std::string key, iv, pt, aad, ct, tag;
};

// The 96-bit-IV, 128-bit-tag cases of the file.
std::vector<Vector> vectors() {
  std::ifstream in(VECTORS);
  std::vector<Vector> out;
  std::size_t ivlen = 0, taglen = 0;
  // A case is spread over several lines, so it is gathered here across turns of the loop and
  // stored at its Tag line. That works because Tag is the last field of a case.
  Vector v;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Skips the name and the three characters " = ", six in all for "Key". It is called after the
    // prefix has matched, so the start is never past the end of the line, and an empty PT gives
    // "".
    auto value = [&](const std::string& k) { return line.substr(k.size() + 3); };
    // std::stoul stops at the closing bracket, so "96]" reads as 96. The length, in bits, holds
    // for the cases below until the next such heading.
    if (line.rfind("[IVlen = ", 0) == 0) ivlen = std::stoul(line.substr(9));
    if (line.rfind("[Taglen = ", 0) == 0) taglen = std::stoul(line.substr(10));
    // Starts a new Vector with the other fields empty, so nothing of the previous case is carried
    // over.
    if (line.rfind("Key = ", 0) == 0) v = Vector{unhex(value("Key"))};
    if (line.rfind("IV = ", 0) == 0) v.iv = unhex(value("IV"));
    if (line.rfind("PT = ", 0) == 0) v.pt = unhex(value("PT"));
    if (line.rfind("AAD = ", 0) == 0) v.aad = unhex(value("AAD"));
    if (line.rfind("CT = ", 0) == 0) v.ct = unhex(value("CT"));
    if (line.rfind("Tag = ", 0) == 0) {
      v.tag = unhex(value("Tag"));
      if (ivlen == 96 && taglen == 128) out.push_back(v);
    }
  }
  return out;
}

// The bytes are captured by value, because the returned function outlives the reference it was
// made from. The check on n also proves that the sealer asks for exactly as many nonce bytes as
// the test supplies.
zl::Random fixed(const std::string& bytes) {
  return [bytes](std::size_t n) {
    EXPECT_EQ(n, bytes.size());
    return bytes;
  };
}

TEST(Seal, EveryNistCaseWithA96BitNonceAndA128BitTag) {
  std::vector<Vector> all = vectors();
  // This must stop the test: with an empty list the loop below would check nothing and pass.
  ASSERT_GT(all.size(), 100u) << "python3-cryptography-vectors is missing: run scripts/setup";
  for (const Vector& v : all) {
    std::string blob = zl::lock(v.key, v.pt, v.aad, fixed(v.iv));
    // Fixes the layout as nonce, ciphertext, tag. Hex keeps a mismatch readable.
    EXPECT_EQ(zelto::hex(blob), zelto::hex(v.iv + v.ct + v.tag));
    EXPECT_EQ(zl::open(v.key, blob, v.aad), v.pt);
  }
}

TEST(Seal, TheLayoutOpensOnlyWithItsKeyAndTag) {
  const std::string key = zl::secure_random(32);
  const std::string data = "gzip bytes of an index";
  std::string a = zl::lock(key, data, zl::TAG);
  std::string b = zl::lock(key, data, zl::TAG);
  EXPECT_NE(a, b) << "a fresh nonce every time";
  // The 28 extra bytes are a 12-byte nonce in front and a 16-byte tag at the end.
  EXPECT_EQ(a.size(), data.size() + 28);
  EXPECT_EQ(zl::open(key, b, zl::TAG), data);
  // Empty data still seals to nonce and tag, and opening it gives an empty text, which is not the
  // same as a refusal.
  std::string nothing = zl::lock(key, "", zl::TAG);
  EXPECT_EQ(nothing.size(), 28u);
  EXPECT_EQ(zl::open(key, nothing, zl::TAG), "");
  struct Case {
    const char* why;
    std::string blob;
    std::string tag;
    std::string key;
  };
  std::string cut = a.substr(0, a.size() - 1);
  std::vector<Case> cases = {
      {"the file tag does not open an index", a, std::string(zl::FILE_TAG), key},
      {"another key", a, std::string(zl::TAG), zl::secure_random(32)},
      {"the last byte cut off", cut, std::string(zl::TAG), key},
      {"too short for a nonce and a tag", a.substr(0, 27), std::string(zl::TAG), key},
  };
  // Flips the lowest bit of one byte at a time, so nonce, ciphertext and tag are all covered: 22
  // data bytes and 28 more make 50 cases.
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::string changed = a;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    cases.push_back({"one changed byte", changed, std::string(zl::TAG), key});
  }
  for (const Case& c : cases) EXPECT_FALSE(zl::open(c.key, c.blob, c.tag)) << c.why;
}

TEST(Seal, KeyTextsAndBlobIds) {
  const std::string key = zl::secure_random(32);
  const std::string text = zl::key_text(key);
  // 32 bytes are 256 bits; at 6 bits a character that takes 43 characters without padding.
  EXPECT_EQ(text.size(), 43u);
  EXPECT_EQ(
      text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
      std::string::npos);
  EXPECT_EQ(zl::key_bytes(text), key);
  EXPECT_EQ(zl::key_bytes(text + "="), key);
  for (const char* bad : {"abc", "!!!!", "not a key at all, with blanks"})
    EXPECT_THROW(zl::key_bytes(bad), zl::Failure) << bad;

  const std::string id = zl::blob_id("0123456789abcdef", "index");
  // The id is the first 20 hex digits of a SHA-256 over the prefix, the link and the name, joined
  // by colons.
  EXPECT_EQ(id, zelto::sha256_hex("app:link:0123456789abcdef:index").substr(0, 20));
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(zl::blob_id("0123456789abcdef", "site:a.test"),
            zl::blob_id("0123456789abcdef", "site:b.test"));
  // The name is hashed as its UTF-8 bytes, é being C3 A9, so this source must stay saved as UTF-8.
  EXPECT_EQ(zl::blob_id("l", "file:/tmp/é.pdf:0"),
            zelto::sha256_hex("app:link:l:file:/tmp/\xc3\xa9.pdf:0").substr(0, 20));
}

TEST(Seal, AFileSealedInOnePassIsTheWholeFileSealedAndCut) {
  const fs::path dir = zelto::testkit::scratch_folder("link", "pieces");
  const std::string key = zl::secure_random(32);
  const std::string nonce = zl::secure_random(12);
  struct Case {
    const char* why;
    std::size_t bytes;
    std::uint64_t piece;
    std::vector<std::size_t> sizes;
  };
  // The piece limit counts sealed bytes, nonce and tag included. So 72 bytes of data fill a piece
  // of 100, and 5 bytes seal to 33, cut as four pieces of 7 and one of 5.
  const std::vector<Case> cases = {
      {"an empty file is one piece of 28 bytes", 0, 100, {28}},
      {"exactly one piece", 72, 100, {100}},
      {"one byte more gives a second piece of one byte", 73, 100, {100, 1}},
      {"pieces smaller than the nonce", 5, 7, {7, 7, 7, 7, 5}},
      {"many read blocks in one piece", 9 << 20, 10 << 20, {(9 << 20) + 28}},
      {"read blocks across pieces", (9 << 20) + 3, 3 << 20, {3 << 20, 3 << 20, 3 << 20, 31}},
  };
  for (const Case& c : cases) {
    std::string plain;
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats.
    for (std::size_t i = 0; i < c.bytes; ++i) plain += static_cast<char>(i * 7 + 3);
    write_text(dir / "f.bin", plain);
    std::vector<std::string> pieces;
    std::uint64_t sealed = zl::seal_file_in_pieces(
        dir / "f.bin", key, c.piece,
        [&](std::string& p, int n) {
          // Pieces must arrive in order, numbered from 0.
          EXPECT_EQ(n, static_cast<int>(pieces.size()));
          pieces.push_back(p);
        },
        fixed(nonce));
    std::vector<std::size_t> sizes;
    std::string joined;
    for (const auto& p : pieces) {
      sizes.push_back(p.size());
      joined += p;
    }
    EXPECT_EQ(sizes, c.sizes) << c.why;
    EXPECT_EQ(sealed, c.bytes + 28) << c.why;
    // With key, nonce, data and tag text the same, GCM gives the same bytes, so the joined pieces
    // can be compared with lock() directly.
    EXPECT_EQ(joined, zl::lock(key, plain, zl::FILE_TAG, fixed(nonce))) << c.why;
    EXPECT_EQ(zl::open(key, joined, zl::FILE_TAG), plain) << c.why;
  }
}

}  // namespace
