// Base64 against the test vectors of RFC 4648 §10, the URL-safe alphabet,
// and the decoder's lenient reading of text with other characters.
#include <gtest/gtest.h>

#include "core/base64.h"

namespace zelto {
namespace {

TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, coded] : cases) {
    EXPECT_EQ(base64_encode(plain), coded);
    EXPECT_EQ(base64_decode(coded), plain);
  }
}

TEST(Base64, UrlSafeHasNoPaddingAndItsOwnAlphabet) {
  EXPECT_EQ(base64url_encode("\xfb\xff"), "-_8");
  EXPECT_EQ(base64_encode("\xfb\xff"), "+/8=");
  EXPECT_EQ(base64url_decode("-_8"), "\xfb\xff");
}

TEST(Base64, DecodingSkipsOtherCharactersAndRefusesBrokenEnds) {
  EXPECT_EQ(base64_decode("Zm9v\nYmFy"), "foobar");
  EXPECT_EQ(base64_decode("Zm9v*YmE="), "fooba");
  EXPECT_EQ(base64_decode("Zm9vYmE"), std::nullopt) << "padding missing";
  EXPECT_EQ(base64_decode("Z"), std::nullopt) << "one character is no byte";
  EXPECT_EQ(base64_decode("Zm9v\xc3\xa9"), std::nullopt) << "non-ASCII text";
}

}  // namespace
}  // namespace zelto
