// Google accounts in the status answer and signing out, against the Google
// stand-in over TLS with its test CA.
#include "sources/google/google.h"
#include "connect_fixture.h"
#include "sources/connect/connect.h"

namespace zelto::connect {
namespace {

constexpr const char* REFRESH = "refresh-good-1";

// One saved account as the store keeps it. The address is repeated inside the record, besides
// being the key that store() files it under.
Json record(const std::string& refresh, const std::string& email) {
  return Json{
      {"client_id", "cid"}, {"client_secret", ""}, {"refresh_token", refresh}, {"email", email}};
}

class Google : public testing::Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    google_ = std::make_unique<testkit::GoogleStandIn>(
        dir_ / "stand-in", std::vector<std::string>{"--refresh-token", REFRESH});
    setenv("ZELTO_CA_FILE", google_->ca().c_str(), 1);
    setenv("ZELTO_ENDPOINT_GOOGLE_OAUTH", google_->base().c_str(), 1);
  }
  void TearDown() override { unsetenv("ZELTO_CA_FILE"); }
  void store(std::vector<std::pair<std::string, std::string>> accounts, std::string def = "") {
    Json st{{"accounts", Json::object()}, {"default", def}};
    for (const auto& [email, refresh] : accounts) st["accounts"][email] = record(refresh, email);
    google::google_store_write(st);
  }
  // Picks the logged requests for one path, oldest first, and turns each into Json through its
  // text form.
  std::vector<Json> requests(const std::string& path) const {
    std::vector<Json> out;
    for (const auto& r : google_->requests()) {
      if (r["path"] == path) out.push_back(Json::parse(r.dump()));
    }
    return out;
  }
  std::unique_ptr<testkit::GoogleStandIn> google_;
};

TEST_F(Google, ARefusedRefreshMarksOnlyThatAccount) {
  store({{"old@x", "refresh-stale"}, {"me@x", REFRESH}}, "me@x");
  Json g = status()["google"];
  EXPECT_EQ(g["connected"], true);
  EXPECT_EQ(g["email"], "me@x");
  EXPECT_EQ(g["accounts"], Json({"old@x", "me@x"}));
  EXPECT_EQ(g["revoked"], Json({"old@x"}));
  EXPECT_EQ(g["expired"], false);
  EXPECT_EQ(requests("/token").size(), 2u) << "one refresh per account";
}

TEST_F(Google, EveryAccountRefusedIsExpiredButStillConnected) {
  store({{"a@x", "stale-a"}, {"b@x", "stale-b"}});
  Json g = status()["google"];
  // "connected" says that accounts are saved, not that they still work; "expired" turns true once
  // each saved account is refused.
  EXPECT_EQ(g["connected"], true);
  EXPECT_EQ(g["expired"], true);
  EXPECT_EQ(g["revoked"], Json({"a@x", "b@x"}));
}

TEST_F(Google, OfflineIsNotRevoked) {
  store({{"a@x", "stale-a"}});
  setenv("ZELTO_ENDPOINT_GOOGLE_OAUTH", "https://127.0.0.1:9", 1);
  Json g = status()["google"];
  EXPECT_EQ(g["revoked"], Json::array());
  EXPECT_EQ(g["expired"], false);
}

TEST_F(Google, DisconnectingAllRevokesEachRefreshToken) {
  // The second token has characters with a meaning of their own in a form: a plus sign sent as it
  // is would be read back as a space.
  store({{"a@x", "refresh-a"}, {"b@x", "refresh-b/+="}});
  std::string line = answer({"google-disconnect"}, "");
  EXPECT_EQ(line, R"({"ok": true, "accounts": []})");
  auto revokes = requests("/revoke");
  ASSERT_EQ(revokes.size(), 2u);
  EXPECT_EQ(revokes[0]["form"]["token"], "refresh-a");
  EXPECT_EQ(revokes[1]["form"]["token"], "refresh-b/+=") << "percent-encoded in the form";
  EXPECT_EQ(google::google_store()["accounts"], Json::object());
  // The prefix is common to both tokens, so one search covers them.
  EXPECT_EQ(line.find("refresh-"), std::string::npos);
}

TEST_F(Google, DisconnectingOneKeepsTheOthers) {
  store({{"a@x", "refresh-a"}, {"b@x", "refresh-b"}});
  EXPECT_EQ(google_disconnect("b@x"), Json::parse(R"({"ok": true, "accounts": ["a@x"]})"));
  ASSERT_EQ(requests("/revoke").size(), 1u);
  EXPECT_EQ(requests("/revoke")[0]["form"]["token"], "refresh-b");
  // An unknown address is no error: the answer lists the accounts still saved, and the count below
  // stays at 1 because nothing is revoked.
  EXPECT_EQ(google_disconnect("nobody@x")["accounts"], Json({"a@x"}));
  EXPECT_EQ(requests("/revoke").size(), 1u);
}

TEST_F(Google, AFailedRevocationStillForgetsTheAccount) {
  store({{"a@x", "refresh-a"}});
  // Signing out must work offline, so the local record goes even when the service cannot be told.
  setenv("ZELTO_ENDPOINT_GOOGLE_OAUTH", "https://127.0.0.1:9", 1);
  EXPECT_EQ(google_disconnect(""), Json::parse(R"({"ok": true, "accounts": []})"));
  EXPECT_EQ(google::google_store()["accounts"], Json::object());
}

TEST_F(Google, ConnectingWithoutAClientFileAsksForSetup) {
  EXPECT_EQ(
      google_connect(),
      Json::parse(R"({"ok": false, "setup": true, "error": "Google connection is being set up"})"));
  setenv("ZELTO_GOOGLE_CLIENT", "", 1);
  EXPECT_EQ(client_file(), dir_ / "home-data" / "google-client.json") << "empty counts as unset";
  // A path from the variable is returned as given, though no such file exists.
  setenv("ZELTO_GOOGLE_CLIENT", (dir_ / "nowhere.json").c_str(), 1);
  EXPECT_EQ(client_file(), dir_ / "nowhere.json");
}

}  // namespace
}  // namespace zelto::connect
