// The Bing key test: every stored key proved again against the Bing
// stand-in, and the site in view matched against each key's sites.
#include "bing_standin.h"
#include "connect_fixture.h"
#include "folders/secrets/secrets.h"
#include "sources/bing/bing.h"
#include "sources/connect/connect.h"

namespace zelto::connect {
namespace {

using BingTest = testing::Scratch;

Json sites(std::vector<std::string> urls) {
  Json d = Json::array();
  for (const auto& u : urls) d.push_back(Json{{"Url", u}});
  return Json{{"d", d}};
}

Json test(const std::string& host) {
  return Json::parse(answer({"key-test", "bing", "--host", host}, ""));
}

TEST_F(BingTest, APlainKeyWithOneSite) {
  bing::testing::BingStandIn bing;
  bing.sites["plain-key"] = sites({"https://harbor.example/"});
  secrets::secret_set("zelto-bing-key", "plain-key", "Zelto Bing Webmaster Tools key");
  EXPECT_EQ(test(""),
            Json({{"ok", true}, {"level", ""}, {"said", "Connected. Your first key: 1 site."}}));
}

TEST_F(BingTest, TheAccountThatListsTheSiteIsNamed) {
  bing::testing::BingStandIn bing;
  bing.sites["key-b"] = sites({"HTTPS://WWW.Harbor.example/", "https://other.example/"});
  bing.sites["key-c"] = sites({});
  bing::bing_keys_write({Json{{"name", "Old account"}, {"key", "key-a"}},
                         Json{{"name", "Agency"}, {"key", "key-b"}},
                         Json{{"name", "Empty"}, {"key", "key-c"}}});
  Json a = test("harbor.example");
  EXPECT_EQ(a, Json({{"ok", true},
                     {"level", "warn"},
                     {"said",
                      "Connected. harbor.example uses Agency. Old account: API key not valid; "
                      "Agency: 2 sites; Empty: 0 sites."}}));
  EXPECT_EQ(bing.keys_asked(), (std::vector<std::string>{"key-a", "key-b", "key-c"}));
  EXPECT_EQ(a.dump().find("key-b"), std::string::npos) << "no key in the answer";
}

TEST_F(BingTest, ASiteInNoAccountIsAWarning) {
  bing::testing::BingStandIn bing;
  bing.sites["key-b"] = sites({"https://harbor.example/"});
  bing::bing_keys_write({Json{{"name", "Agency"}, {"key", "key-b"}}});
  EXPECT_EQ(test("shop.harbor.example"),
            Json({{"ok", true},
                  {"level", "warn"},
                  {"said",
                   "Agency: 1 site. shop.harbor.example is in none of these Bing accounts. Add an "
                   "API key of the account that verified it, or ask its owner to add you in Bing "
                   "Webmaster Tools, Settings, User management."}}))
      << "another subdomain is another host";
}

TEST_F(BingTest, EveryKeyRefused) {
  bing::testing::BingStandIn bing;
  bing::bing_keys_write(
      {Json{{"name", "First"}, {"key", "k1"}}, Json{{"name", "Second"}, {"key", "k2"}}});
  EXPECT_EQ(
      test("harbor.example"),
      Json({{"ok", false}, {"said", "First: API key not valid; Second: API key not valid."}}));
}

}  // namespace
}  // namespace zelto::connect
