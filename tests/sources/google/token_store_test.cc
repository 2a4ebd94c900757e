// The token store in the fallback secrets file of a scratch data folder,
// and access tokens from the Google stand-in's token endpoint.
#include <gtest/gtest.h>

#include <thread>

#include "core/base64.h"
#include "folders/secrets/secrets.h"
#include "google_standin_process.h"
#include "scratch_folder.h"
#include "sources/client/client.h"
#include "sources/google/google.h"

namespace zelto::google {
namespace {

Json record(const std::string& refresh, const std::string& email) {
  return Json{
      {"client_id", "cid"}, {"client_secret", ""}, {"refresh_token", refresh}, {"email", email}};
}

class TokenStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::scratch_folder("google-store",
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    testkit::loopback_only_endpoints();
    setenv("ZELTO_DATA", (dir_ / "data").c_str(), 1);
    unsetenv("ZELTO_GOOGLE_ACCOUNT");
  }
  std::filesystem::path dir_;
};

TEST_F(TokenStore, UnreadableItemsAreAnEmptyStore) {
  // Each value fails at a different step: the first is not Base64, the second decodes to text that
  // is not JSON, and the third is empty.
  const char* values[] = {"%%%", "bm90IGpzb24=" /* "not json" */, ""};
  for (const char* v : values) {
    secrets::secret_set(TOKEN_ITEM, v, "x");
    Json st = google_store();
    EXPECT_EQ(st, (Json{{"accounts", Json::object()}, {"default", ""}})) << v;
  }
  EXPECT_EQ(google_token(), std::nullopt) << "no account: no request";
}

TEST_F(TokenStore, ASingleRecordIsOneDefaultAccount) {
  // The secret here is a bare record without the accounts and default around it. Reading it gives
  // a store of one account under its email, or under "your Google account" when the email is
  // empty.
  secrets::secret_set(TOKEN_ITEM, base64_encode(dumps(record("r", "a@example.com"))), "x");
  Json st = google_store();
  EXPECT_EQ(st["default"], "a@example.com");
  EXPECT_EQ(st["accounts"]["a@example.com"], record("r", "a@example.com"));
  secrets::secret_set(TOKEN_ITEM, base64_encode(dumps(record("r", ""))), "x");
  EXPECT_EQ(google_store()["default"], "your Google account");
}

TEST_F(TokenStore, WritingKeepsADefaultThatIsStoredAndDeletesAnEmptyStore) {
  Json st{{"accounts", {{"a@x", record("ra", "a@x")}, {"b@x", record("rb", "b@x")}}},
          {"default", ""}};
  google_store_write(st);
  EXPECT_EQ(google_store()["default"], "a@x") << "an empty default becomes the first account";
  // A default that names no stored account is treated like an empty one.
  st["default"] = "gone@x";
  google_store_write(st);
  EXPECT_EQ(google_store()["default"], "a@x");
  st["default"] = "b@x";
  google_store_write(st);
  Json back = google_store();
  // b@x is a stored account, so this time nothing in the store needs correcting and it can be
  // compared whole.
  EXPECT_EQ(back, st) << "a written store reads back unchanged";
  auto raw = secrets::secret_get(TOKEN_ITEM);
  ASSERT_TRUE(raw);
  EXPECT_EQ(*base64_decode(*raw), dumps(st)) << "Base64 of ASCII JSON";
  // With no accounts left the secret itself is removed, even though the default still has a name
  // in it.
  google_store_write(Json{{"accounts", Json::object()}, {"default", "b@x"}});
  EXPECT_EQ(secrets::secret_get(TOKEN_ITEM), std::nullopt);
}

TEST_F(TokenStore, ChangesUnderTheLockAllSurvive) {
  std::vector<std::thread> writers;
  for (int i = 0; i < 6; ++i) {
    writers.emplace_back([i] {
      std::string who = "u" + std::to_string(i) + "@x";
      // The callback edits the store between its reading and its writing. If the lock did not span
      // all three, two threads could start from the same store and the later write would lose the
      // other's account. Each thread adds a different name, so six accounts mean that none was
      // lost.
      google_store_change([&](Json& st) { st["accounts"][who] = record("r", who); });
    });
  }
  for (auto& t : writers) t.join();
  EXPECT_EQ(google_store()["accounts"].size(), 6u);
}

TEST_F(TokenStore, TokensComeFromTheChosenAccount) {
  // The stand-in takes one refresh token; only the record holding it gets
  // an access token, so the account the grant used is visible.
  testkit::GoogleStandIn google(dir_ / "stand-in", {"--refresh-token", "good"});
  setenv("ZELTO_ENDPOINT_GOOGLE_OAUTH", google.base().c_str(), 1);
  setenv("ZELTO_CA_FILE", google.ca().c_str(), 1);
  struct Case {
    const char* why;
    const char* good;  // the account holding the accepted refresh token
    const char* name;  // asked for
    const char* env;   // ZELTO_GOOGLE_ACCOUNT, nullptr: unset
  };
  // In the second case c@x is not stored, the default is b@x and only a@x holds the accepted
  // token, so a token can come only from choosing the first account. Using b@x would send "bad"
  // and be refused.
  const Case cases[] = {
      {"a named account", "a@x", "a@x", nullptr},
      {"a name nobody has: the first account, not the default", "a@x", "c@x", nullptr},
      {"no name: the default", "b@x", "", nullptr},
      {"the environment names one", "a@x", "", "a@x"},
      {"the environment names nobody: the first", "a@x", "", "c@x"},
      {"an empty environment: the default", "b@x", "", ""},
  };
  for (const auto& c : cases) {
    Json st{{"accounts", Json::object()}, {"default", "b@x"}};
    for (const char* who : {"a@x", "b@x"}) {
      st["accounts"][who] = record(std::string(who) == c.good ? "good" : "bad", who);
    }
    google_store_write(st);
    // A null env means the variable is unset and "" means it is set but empty; both must lead to
    // the default.
    if (c.env) {
      setenv("ZELTO_GOOGLE_ACCOUNT", c.env, 1);
    } else {
      unsetenv("ZELTO_GOOGLE_ACCOUNT");
    }
    std::optional<std::string> token;
    EXPECT_NO_THROW(token = google_token(c.name)) << c.why;
    EXPECT_TRUE(token && token->starts_with("tok-")) << c.why;
  }
  unsetenv("ZELTO_GOOGLE_ACCOUNT");
  google_store_write(Json{{"accounts", {{"a@x", record("good", "a@x")}}}, {"default", "a@x"}});
  auto first = google_token("a@x");
  auto second = google_token("a@x");
  EXPECT_NE(first, second) << "every call asks Google again";
}

TEST_F(TokenStore, GooglesRefusalComesThroughWithItsStatus) {
  testkit::GoogleStandIn google(dir_ / "stand-in", {"--refresh-token", "good"});
  setenv("ZELTO_ENDPOINT_GOOGLE_OAUTH", google.base().c_str(), 1);
  setenv("ZELTO_CA_FILE", google.ca().c_str(), 1);
  Json st{{"accounts", {{"a@x", record("revoked", "a@x")}}}, {"default", "a@x"}};
  google_store_write(st);
  // A try block instead of EXPECT_THROW, because the status inside the exception is checked too.
  try {
    google_token();
    ADD_FAILURE() << "no error";
  } catch (const sources::HttpStatusError& e) {
    EXPECT_EQ(e.status, 400);
  }
  EXPECT_EQ(google_store(), st) << "the account stays stored";
  // The same call now fails before there is an HTTP answer, so it throws another type, and callers
  // can tell a refused grant from a lost connection.
  setenv("ZELTO_ENDPOINT_GOOGLE_OAUTH", "https://127.0.0.1:9", 1);
  EXPECT_THROW(google_token(), http::RequestError) << "no connection: a network failure";
}

}  // namespace
}  // namespace zelto::google
