// The allow-list header: kept per host in the secret file, one rule per
// vendor carrying it, refused for a bad header name, forgotten on request.
#include <gtest/gtest.h>

#include "../../folders/paths/scratch.h"
#include "crawl/access/access.h"
#include "folders/secrets/secrets.h"

namespace zelto::access {
namespace {

class Allowlist : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("ZELTO_DATA", (dir_ / "data").string());
    env_.set("ZELTO_SECRETS_FILE", "1");
  }
  zelto::testing::ScratchDir dir_;
  zelto::testing::EnvGuard env_;
};

TEST_F(Allowlist, ConnectKeepsAFreshSecretPerHost) {
  Json none = allowlist_status("www.Shop.test");
  EXPECT_EQ(none["host"], "shop.test");
  EXPECT_EQ(none["set"], false);
  EXPECT_TRUE(none["ok"].get<bool>());

  Json a = allowlist_connect("shop.test", "");
  ASSERT_TRUE(a["ok"].get<bool>()) << a.dump();
  EXPECT_EQ(a["name"], "X-Zelto-Allow");
  std::string value = a["value"];
  EXPECT_EQ(value.size(), 48u);
  EXPECT_EQ(a["rules"].size(), 5u);
  for (const Json& r : a["rules"])
    EXPECT_NE(r["text"].get<std::string>().find(value), std::string::npos) << r.dump();

  EXPECT_EQ(allowlist_status("www.shop.test")["value"], value);
  auto h = allowlist_header("shop.test");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->first, "X-Zelto-Allow");
  EXPECT_EQ(h->second, value);
  EXPECT_FALSE(allowlist_header("other.test"));

  Json b = allowlist_connect("shop.test", "X-Let-Me-In-2");
  EXPECT_NE(b["value"], value);
  EXPECT_EQ(allowlist_header("shop.test")->first, "X-Let-Me-In-2");

  Json gone = allowlist_forget("shop.test");
  EXPECT_EQ(gone["set"], false);
  EXPECT_FALSE(allowlist_header("shop.test"));
}

TEST_F(Allowlist, BadHeaderNameKeepsTheOldSecret) {
  Json a = allowlist_connect("shop.test");
  for (const char* bad : {"X Allow", "X-Allow:", "Ünï", "X_Allow"}) {
    Json r = allowlist_connect("shop.test", bad);
    EXPECT_FALSE(r["ok"].get<bool>()) << bad;
    EXPECT_EQ(r["error"], "a header name is letters, digits and dashes");
  }
  EXPECT_EQ(allowlist_header("shop.test")->second, a["value"]);
  EXPECT_FALSE(allowlist_connect("", "X-A")["ok"].get<bool>());
}

}  // namespace
}  // namespace zelto::access
