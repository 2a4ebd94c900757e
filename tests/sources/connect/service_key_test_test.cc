// The live key tests of the SEO data services, Cloudflare and the chat
// webhooks against one loopback stand-in answering in each service's
// documented shape: the request each sends, and the sentence each answer
// becomes. No answer ever holds the key.
#include "connect_fixture.h"
#include "core/files.h"
#include "fixture_server.h"
#include "folders/secrets/secrets.h"
#include "sources/connect/connect.h"

namespace zelto::connect {
namespace {

using testkit::Answer;
using testkit::FixtureServer;

constexpr const char* KEY = "k-0123456789abcdef";

Answer json(const std::string& body, int status = 200) {
  Answer a = Answer::with_status(status, body);
  a.content_type = "application/json";
  return a;
}

class ServiceKeyTest : public testing::Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    for (const char* name : {"AHREFS_API", "SEMRUSH_WEB", "MAJESTIC_API", "MOZ_API", "LUMAR_API"})
      setenv(("ZELTO_ENDPOINT_" + std::string(name)).c_str(), api_.origin().c_str(), 1);
    setenv("ZELTO_ENDPOINT_DATAFORSEO", (api_.origin() + "/v3").c_str(), 1);
    setenv("ZELTO_CF_API", (api_.origin() + "/client/v4").c_str(), 1);
  }
  void TearDown() override { unsetenv("ZELTO_CF_API"); }
  Json test(const std::string& service, const std::string& host = "") {
    Json a = Json::parse(answer({"key-test", service, "--host", host}, ""));
    EXPECT_EQ(a.dump().find(KEY), std::string::npos) << "the answer holds the key";
    return a;
  }
  void save(const std::string& item, const std::string& key = KEY) {
    secrets::secret_set(item, key, "test");
  }
  FixtureServer api_;
};

struct Case {
  const char* why;
  std::string body;
  Json answer;
};

Json ok(const std::string& said) {
  return Json{{"ok", true}, {"said", said}};
}
Json refused(const std::string& error) {
  return Json{{"ok", false}, {"error", error}};
}

TEST_F(ServiceKeyTest, AhrefsQuotesItsUnits) {
  save("zelto-ahrefs-key");
  const Case cases[] = {
      {"no usage", R"({})", ok("Connected.")},
      {"usage",
       R"({"limits_and_usage": {"units_usage_api_key": 120, "units_limit_workspace": 5000}})",
       ok("Connected. 120 of 5000 Ahrefs API units used.")},
      {"no limit", R"({"limits_and_usage": {"units_usage_api_key": 7}})",
       ok("Connected. 7 of ? Ahrefs API units used.")},
  };
  for (const Case& c : cases) {
    api_.answer("/v3/subscription-info/limits-and-usage", json(c.body));
    EXPECT_EQ(test("ahrefs"), c.answer) << c.why;
  }
  auto sent = api_.requests_to("/v3/subscription-info/limits-and-usage")[0];
  EXPECT_EQ(sent.header("Authorization"), std::string("Bearer ") + KEY);
  EXPECT_EQ(sent.header("Accept"), "application/json");
  api_.answer("/v3/subscription-info/limits-and-usage", json("{}", 401));
  EXPECT_EQ(test("ahrefs"), Json({{"ok", false}, {"said", "Status code 401: API key not valid."}}));
}

TEST_F(ServiceKeyTest, SemrushCountsItsUnitsLeft) {
  save("zelto-semrush-key");
  const std::string long_error = "ERROR 120 :: WRONG KEY - ID PAIR " + std::string(280, 'x');
  const Case cases[] = {
      {"none left", "0", ok("Connected. 0 Semrush API units left.")},
      {"many", " 1234567\n", ok("Connected. 1,234,567 Semrush API units left.")},
      {"an error text", long_error, refused("API key not valid: " + long_error.substr(0, 120))},
      {"empty", "", refused("API key not valid: ")},
  };
  for (const Case& c : cases) {
    api_.answer("/users/countapiunits.html", Answer::with_status(200, c.body));
    EXPECT_EQ(test("semrush"), c.answer) << c.why;
  }
  EXPECT_EQ(api_.requests_to("/users/countapiunits.html")[0].target,
            std::string("/users/countapiunits.html?key=") + KEY);
}

TEST_F(ServiceKeyTest, MajesticTrustsOnlyItsCode) {
  save("zelto-majestic-key");
  const Case cases[] = {
      {"ok", R"({"Code": "OK"})", ok("Connected.")},
      {"ok with a message", R"({"Code": "OK", "ErrorMessage": "ignored"})", ok("Connected.")},
      {"refused", R"({"Code": "InvalidAPIKey", "ErrorMessage": "The key is not valid."})",
       refused("API key not valid: The key is not valid.")},
      {"no message", R"({"Code": "InvalidAPIKey"})", refused("API key not valid: InvalidAPIKey")},
  };
  for (const Case& c : cases) {
    api_.answer("/api/json", json(c.body));
    EXPECT_EQ(test("majestic"), c.answer) << c.why;
  }
  EXPECT_EQ(api_.requests_to("/api/json")[0].target,
            std::string("/api/json?app_api_key=") + KEY + "&cmd=GetSubscriptionInfo");
}

TEST_F(ServiceKeyTest, MozQuotesItsRows) {
  save("zelto-moz-token");
  const Case cases[] = {
      {"no quota", R"({"result": {}})", ok("Connected.")},
      {"quota", R"({"result": {"quota": {"used": 12, "limit": 100}}})",
       ok("Connected. 12 of 100 Moz API rows used.")},
      {"error", R"({"error": {"message": "Invalid token"}})",
       refused("API token not valid: Invalid token")},
      {"error without message", R"({"error": {"code": -32000}})",
       refused(R"(API token not valid: {"code": -32000})")},
  };
  for (const Case& c : cases) {
    api_.answer("POST", "/jsonrpc", json(c.body));
    EXPECT_EQ(test("moz"), c.answer) << c.why;
  }
  auto sent = api_.requests_to("/jsonrpc")[0];
  EXPECT_EQ(sent.header("x-moz-token"), KEY);
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_EQ(Json::parse(sent.body),
            Json::parse(R"({"jsonrpc": "2.0", "id": "zelto-test", "method": "quota.lookup",
                            "params": {"data": {"path": "api.limits.data.rows"}}})"));
}

TEST_F(ServiceKeyTest, LumarOpensASession) {
  save("zelto-lumar-key", "kid:se:cret");
  const Case cases[] = {
      {"a token", R"({"data": {"createSessionUsingUserKey": {"token": "t"}}})", ok("Connected.")},
      {"refused", R"({"errors": [{"message": "Invalid credentials"}]})",
       Json({{"ok", false}, {"said", "API key not valid: Invalid credentials"}})},
      {"an error without message", R"({"errors": [{}]})",
       Json({{"ok", false}, {"said", "API key not valid: "}})},
  };
  for (const Case& c : cases) {
    api_.answer("POST", "/graphql", json(c.body));
    EXPECT_EQ(test("lumar"), c.answer) << c.why;
  }
  const Json body = Json::parse(api_.requests_to("/graphql")[0].body);
  EXPECT_EQ(body["variables"]["i"], Json({{"userKeyId", "kid"}, {"secret", "se:cret"}}));
  EXPECT_NE(body["query"].get<std::string>().find("createSessionUsingUserKey"), std::string::npos);
  save("zelto-lumar-key", "no-colon");
  const std::size_t asked = api_.requests().size();
  EXPECT_EQ(test("lumar"),
            refused("a Lumar key is the key id and the secret, separated by a colon"));
  EXPECT_EQ(api_.requests().size(), asked) << "no request without the colon";
}

TEST_F(ServiceKeyTest, DataForSeoQuotesItsBalance) {
  const Case cases[] = {
      {"balance",
       R"({"status_code": 20000, "tasks": [{"result": [{"money": {"balance": 1234.5}}]}]})",
       ok("Connected. Balance 1,234.50 USD (DataForSEO's own currency).")},
      {"balance as text",
       R"({"status_code": 20000, "tasks": [{"result": [{"money": {"balance": "lots"}}]}]})",
       ok("Connected. Balance ? USD (DataForSEO's own currency).")},
      {"no money", R"({"status_code": 20000, "status_message": "Ok.", "tasks": []})", ok("Ok.")},
      {"refused", R"({"status_code": 40100, "status_message": "You are not authorized."})",
       Json({{"ok", false}, {"said", "You are not authorized."}})},
  };
  save("zelto-dataforseo", "me@x.com:pa55");
  for (const Case& c : cases) {
    api_.answer("/v3/appendix/user_data", json(c.body));
    EXPECT_EQ(test("dataforseo"), c.answer) << c.why;
  }
  save("zelto-dataforseo", "bWVAeC5jb206cGE1NQ==");
  test("dataforseo");
  auto sent = api_.requests_to("/v3/appendix/user_data");
  EXPECT_EQ(sent.front().header("Authorization"), "Basic bWVAeC5jb206cGE1NQ==");
  EXPECT_EQ(sent.back().header("Authorization"), sent.front().header("Authorization"))
      << "both forms of the login give one credential";
}

TEST_F(ServiceKeyTest, CloudflareFindsTheSitesZoneAndItsLogs) {
  save("zelto-cloudflare");
  api_.answer("/client/v4/user/tokens/verify",
              json(R"({"success": true, "result": {"id": "t1", "status": "active"}})"));
  api_.answer("/client/v4/zones",
              json(R"({"success": true, "result": [{"id": "z1", "name": "example.com",
                       "account": {"id": "a1"}, "plan": {"name": "Free"}}]})"));
  EXPECT_EQ(test("cloudflare"), ok("Connected."));
  EXPECT_TRUE(api_.requests_to("/client/v4/zones").empty()) << "no site, no zone asked";
  EXPECT_EQ(test("cloudflare", "WWW.Example.com"),
            ok("Connected. example.com is in the zone example.com. Turn on its logs to read "
               "crawler requests."));
  write_atomic(dir_ / "data" / "cloudflare.json", R"({"example.com": {"job_id": 7}})");
  EXPECT_EQ(test("cloudflare", "example.com"),
            ok("Connected. example.com is in the zone example.com and its crawler requests are "
               "logged."));
  api_.answer("/client/v4/user/tokens/verify",
              json(R"({"success": true, "result": {"id": "t1", "status": "expired"}})"));
  EXPECT_EQ(test("cloudflare", "example.com"), refused("API token is expired."));
}

TEST_F(ServiceKeyTest, AChatWebhookIsKeptOnlyWhenItTakesAMessage) {
  const std::string hook = api_.origin() + "/services/T0/B0/x";
  setenv("ZELTO_CHAT_ALLOW_LOCAL", "1", 1);
  struct Set {
    const char* why;
    std::string service, value;
    Answer hook_answer;
    Json answer;
  };
  const Set sets[] = {
      {"not a Slack address", "slack", "https://example.com/x", Answer::with_status(200, "ok"),
       refused("Not a Slack incoming webhook address (https://127.0.0.1:9/services/…).")},
      {"the webhook is gone", "slack", hook, Answer::with_status(404, "no_service"),
       Json{{"ok", false}}},
      {"kept", "slack", "  " + hook + "\n", Answer::with_status(200, "ok"),
       Json{{"ok", true}, {"said", "Connected. A test message was posted to the channel."}}},
  };
  for (const Set& s : sets) {
    api_.answer("POST", "/services/T0/B0/x", s.hook_answer);
    Json a = Json::parse(answer({"key-set", s.service}, s.value));
    if (s.answer.size() == 1) {
      EXPECT_EQ(a["ok"], false) << s.why << ": " << a;
      EXPECT_FALSE(a.value("error", "").empty()) << s.why;
    } else {
      EXPECT_EQ(a, s.answer) << s.why;
    }
  }
  EXPECT_EQ(secrets::secret_get("zelto-slack-webhook"), hook) << "kept trimmed";
  EXPECT_EQ(api_.requests_to("/services/T0/B0/x").size(), 2u)
      << "no post to an address of the wrong form";
  api_.answer("POST", "/services/T0/B0/x", Answer::with_status(200, "ok"));
  EXPECT_EQ(test("slack"),
            Json({{"ok", true}, {"said", "Connected. A test message was posted to the channel."}}));
  EXPECT_NE(api_.requests_to("/services/T0/B0/x").back().body.find("Zelto test message"),
            std::string::npos);
  unsetenv("ZELTO_CHAT_ALLOW_LOCAL");
}

}  // namespace
}  // namespace zelto::connect
