// The Bing keys in the secret store (plain and listed forms), the sites a
// key may read, and the key chosen for a site.
#include <gtest/gtest.h>

#include "bing_standin.h"
#include "core/base64.h"
#include "folders/secrets/secrets.h"
#include "google_standin_process.h"
#include "scratch_folder.h"
#include "sources/bing/bing.h"

namespace zelto::bing {
namespace {

using testing::BingStandIn;

class BingKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = testkit::scratch_folder(
        "bing-keys", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    testkit::loopback_only_endpoints();
    setenv("ZELTO_DATA", (dir / "data").c_str(), 1);
  }
  static void store(const std::string& v) { secrets::secret_set(KEY_ITEM, v, "x"); }
  static std::string listed(const std::string& json) { return "zelto-keys:" + base64_encode(json); }
};

TEST_F(BingKeys, ReadsEachStoredForm) {
  struct Case {
    const char* why;
    std::string value;
    Json keys;
  };
  const Case cases[] = {
      {"a plain value is one key", "ABC123",
       Json::parse(R"([{"name": "Your first key", "key": "ABC123"}])")},
      {"entries without a key are dropped",
       listed(R"([{"name": "a", "key": "K1"}, {"name": "b", "key": ""}, {"name": "c"}])"),
       Json::parse(R"([{"name": "a", "key": "K1"}])")},
      {"one element that is no object empties the list",
       listed(R"([{"name": "a", "key": "K1"}, "text"])"), Json::array()},
      {"a null element too", listed(R"([{"name": "a", "key": "K1"}, null])"), Json::array()},
      {"the prefix alone", "zelto-keys:", Json::array()},
      {"not base64", "zelto-keys:@@@=", Json::array()},
      {"base64 of no JSON", listed("not json"), Json::array()},
      {"JSON that is no list", listed(R"({"key": "K"})"), Json::array()},
  };
  for (const auto& c : cases) {
    store(c.value);
    Json got = Json::array();
    for (const auto& k : bing_keys()) got.push_back(k);
    EXPECT_EQ(got, c.keys) << c.why;
  }
}

TEST_F(BingKeys, WritesTheListedFormAndRemovesAnEmptyList) {
  Json entry = Json::parse(R"({"key": "K1", "name": "Caf\u00e9", "added": 3})");
  bing_keys_write({entry});
  auto raw = secrets::secret_get(KEY_ITEM);
  ASSERT_TRUE(raw);
  EXPECT_EQ(*raw, listed(R"([{"key": "K1", "name": "Caf\u00e9", "added": 3}])"))
      << "the listed form even for one key, fields in their order";
  ASSERT_EQ(bing_keys().size(), 1u);
  EXPECT_EQ(dumps(bing_keys()[0]), dumps(entry));
  bing_keys_write({});
  EXPECT_EQ(secrets::secret_get(KEY_ITEM), std::nullopt);
  EXPECT_TRUE(bing_keys().empty());
  EXPECT_EQ(bing_key_for("example.com"), std::nullopt);
}

TEST_F(BingKeys, SitesOfAKey) {
  BingStandIn bing;
  bing.sites["K1"] = Json::parse(R"({"d": [{"Url": "https://a.com/"}, {"Name": "x"}]})");
  bing.sites["K2"] = Json::parse(R"({"d": null})");
  bing.sites["K3"] = Json::parse(R"([1])");
  EXPECT_EQ(bing_sites("K1"), (std::vector<Json>{"https://a.com/", nullptr}));
  EXPECT_EQ(bing_sites("K2"), std::vector<Json>{});
  EXPECT_EQ(bing_sites("K3"), std::nullopt) << "no JSON object";
  EXPECT_EQ(bing_sites("nobody"), std::nullopt) << "an error status";
  EXPECT_EQ(bing.keys_asked().back(), "nobody");
}

TEST_F(BingKeys, TheKeyWhoseAccountListsTheSiteWins) {
  BingStandIn bing;
  bing.sites["K1"] = Json::parse(R"({"d": [{"Url": "https://other.com/"}]})");
  bing.sites["K2"] = Json::parse(R"({"d": [{"Url": "https://www.example.com/"}]})");
  bing.sites["K3"] = Json::parse(R"({"d": [{"Url": "http://example.com"}]})");
  bing_keys_write({Json{{"name", "1"}, {"key", "K1"}}, Json{{"name", "2"}, {"key", "K2"}},
                   Json{{"name", "3"}, {"key", "K3"}}});
  EXPECT_EQ(bing_key_for("EXAMPLE.COM"), "K2");
  EXPECT_EQ(bing.keys_asked(), (std::vector<std::string>{"K1", "K2"}))
      << "the first key is asked first and the third never";
  EXPECT_EQ(bing_key_for("shop.example.com"), "K1") << "a subdomain matches nobody: the first";
  EXPECT_EQ(bing_key_for("example.com:8443"), "K1") << "nor does a port";

  bing_keys_write({Json{{"name", "broken"}, {"key", "gone"}}, Json{{"name", "2"}, {"key", "K2"}}});
  EXPECT_EQ(bing_key_for("https://example.com/"), "K2") << "a failed request lists no site";
}

}  // namespace
}  // namespace zelto::bing
