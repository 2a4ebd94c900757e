// The stored login's credential: both forms DataForSEO shows give one.
#include <gtest/gtest.h>

#include "sources/dataforseo/dataforseo.h"

namespace zelto::dataforseo {
namespace {

TEST(DataForSeoAuth, EveryFormOfOneLoginGivesOneCredential) {
  // base64("me@x.com:pa55") == "bWVAeC5jb206cGE1NQ=="
  const std::string want = "bWVAeC5jb206cGE1NQ==";
  struct Case {
    std::optional<std::string_view> login;
    std::string credential;
  };
  const Case cases[] = {
      {"me@x.com:pa55", want},
      {"bWVAeC5jb206cGE1NQ==", want},
      {"bWVAeC5jb206cGE1NQ", want},
      {"  me@x.com:pa55\n", want},
      {"\t bWVAeC5jb206cGE1NQ== ", want},
      {"", ""},
      {"   ", ""},
      {std::nullopt, ""},
      // Base64 whose text holds no colon is no login: encoded as it stands.
      {"aGVsbG8=", "YUdWc2JHOD0="},
      // Not Base64 at all: encoded as it stands.
      {"not base64!", "bm90IGJhc2U2NCE="},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(dataforseo_auth(k.login), k.credential) << std::string(k.login.value_or("(none)"));
  }
}

}  // namespace
}  // namespace zelto::dataforseo
