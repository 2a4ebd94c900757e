// The Cloudflare API client against a stand-in on 127.0.0.1: the answers
// it takes, the refusals it words, the stored token and the zone lookup.
#include <gtest/gtest.h>

#include "../../folders/paths/scratch.h"
#include "folders/secrets/secrets.h"
#include "sources/cloudflare/cloudflare.h"
#include "standins.h"

namespace zelto::cloudflare {
namespace {

using testkit::Answer;
using testkit::FixtureServer;
using zelto::testing::EnvGuard;
using zelto::testing::ScratchDir;

struct Api : ::testing::Test {
  ScratchDir dir;
  EnvGuard env;
  FixtureServer& cf = api_standin();
  void SetUp() override {
    env.set("ZELTO_SECRETS_FILE", "1");
    env.set("ZELTO_DATA", dir.str());
    env.set("ZELTO_CF_TOKEN", "never-read");
    secrets::secret_set(ITEM, "  stored-token \n", "Cloudflare");
    cf.clear_requests();
  }
};

TEST_F(Api, SendsTheStoredTokenAndTakesTheResult) {
  EXPECT_EQ(api_base(), cf.origin() + "/client/v4");
  cf.answer("/client/v4/user/tokens/verify",
            json_answer(R"({"success": true, "result": {"id": "tok-1", "status": "active"}})"));
  EXPECT_EQ(verify(),
            Json({{"ok", true}, {"id", "tok-1"}, {"status", "active"}, {"expires_on", nullptr}}));
  auto asked = cf.requests();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].header("Authorization"), "Bearer stored-token");
  EXPECT_EQ(asked[0].header("Content-Type"), "application/json");
  EXPECT_EQ(asked[0].header("User-Agent"), "ZeltoSEOPlatform");
  cf.answer("/client/v4/user/tokens/verify",
            json_answer(R"({"success": true, "result": {"id": "tok-1", "status": "disabled"}})"));
  EXPECT_EQ(verify()["ok"], false);
}

TEST_F(Api, WordsEachRefusal) {
  struct Case {
    Answer answer;
    std::string said;  // "" : the result came through
  } cases[] = {
      {json_answer(R"({"success": false, "errors": [{"message": "Bad zone", "code": 1001},
                                              {"message": "No access", "code": 1002}]})",
                   403),
       "Cloudflare: Bad zone (1001); No access (1002)"},
      {json_answer(R"({"success": false, "errors": []})"), "Cloudflare: refused"},
      {json_answer(R"({"success": false, "errors": [{"message": "No code"}]})"),
       "Cloudflare: No code (None)"},
      {Answer::html("<html>bad gateway</html>", 502), "Cloudflare answered 502 to GET /zones"},
      {json_answer(R"({"success": true, "result": [1]})", 500), ""},
  };
  for (auto& c : cases) {
    cf.answer("/client/v4/zones", c.answer);
    try {
      Json r = api("GET", "/zones?name=x&status=active");
      EXPECT_EQ(c.said, "") << "gave " << r.dump();
    } catch (const CFError& e) {
      EXPECT_EQ(e.what(), c.said);
    }
  }
}

TEST_F(Api, SaysWhenCloudflareCannotBeReachedOrNoTokenIsStored) {
  cf.answer("/client/v4/gone", Answer::dropped(testkit::Drop::Reset));
  try {
    api("GET", "/gone");
    ADD_FAILURE() << "a dropped connection gave an answer";
  } catch (const CFError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cloudflare did not answer: ", 0), 0u) << e.what();
  }
  cf.clear_requests();
  secrets::secret_delete(ITEM);
  try {
    token();
    ADD_FAILURE() << "a token was found";
  } catch (const CFError&) {
    ADD_FAILURE() << "the missing token is not Cloudflare's refusal";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "No Cloudflare token is stored: add one in Connections, Cloudflare.");
  }
  EXPECT_TRUE(cf.requests().empty());
}

TEST_F(Api, FindsTheZoneFromTheWholeHostDown) {
  cf.answer("/client/v4/zones?name=blog.shop.example.com&status=active",
            json_answer(R"({"success": true, "result": []})"));
  cf.answer("/client/v4/zones?name=shop.example.com&status=active",
            json_answer(R"({"success": true, "result": [
              {"id": "z1", "name": "shop.example.com", "account": {"id": "acc"}},
              {"id": "z2", "name": "other", "account": {"id": "x"}, "plan": {"name": "Pro"}}]})"));
  EXPECT_EQ(zone_of("blog.shop.example.com"), Json({{"zone_id", "z1"},
                                                    {"zone", "shop.example.com"},
                                                    {"account_id", "acc"},
                                                    {"plan", nullptr}}));
  EXPECT_EQ(cf.requests().size(), 2u);
  cf.clear_requests();
  try {
    zone_of("localhost");
    ADD_FAILURE() << "one label was looked up";
  } catch (const CFError& e) {
    EXPECT_EQ(std::string(e.what()),
              "localhost is not a zone of the Cloudflare account this token reads (or the token "
              "lacks Zone Read)");
  }
  EXPECT_TRUE(cf.requests().empty());
}

}  // namespace
}  // namespace zelto::cloudflare
