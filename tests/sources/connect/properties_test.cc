// The Google property lists and proposals: the token from the Google
// stand-in over TLS, the Search Console and Analytics Admin answers from a
// loopback server answering in the APIs' documented shapes.
#include "connect_fixture.h"
#include "core/files.h"
#include "fixture_server.h"
#include "sources/connect/connect.h"
#include "sources/google/google.h"

namespace zelto::connect {
namespace {

using testkit::Answer;

constexpr const char* REFRESH = "refresh-props-1";

Answer json(const Json& body, int status = 200) {
  Answer a = Answer::with_status(status, body.dump());
  a.content_type = "application/json";
  return a;
}

Json sites(std::vector<std::pair<std::string, std::string>> entries) {
  Json list = Json::array();
  for (const auto& [url, level] : entries) {
    Json e{{"siteUrl", url}};
    if (!level.empty()) e["permissionLevel"] = level;
    list.push_back(e);
  }
  return Json{{"siteEntry", list}};
}

Json summaries(std::vector<std::pair<std::string, std::string>> props, std::string next = "") {
  Json ps = Json::array();
  for (const auto& [id, name] : props) {
    ps.push_back(Json{{"property", "properties/" + id}, {"displayName", name}});
  }
  Json a{{"accountSummaries", {{{"displayName", "Harbor"}, {"propertySummaries", ps}}}}};
  if (!next.empty()) a["nextPageToken"] = next;
  return a;
}

Json stream(const std::string& uri) {
  return Json{
      {"dataStreams", {{{"type", "WEB_DATA_STREAM"}, {"webStreamData", {{"defaultUri", uri}}}}}}};
}

class Properties : public testing::Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    google_ = std::make_unique<testkit::GoogleStandIn>(
        dir_ / "stand-in", std::vector<std::string>{"--refresh-token", REFRESH});
    setenv("ZELTO_CA_FILE", google_->ca().c_str(), 1);
    setenv("ZELTO_ENDPOINT_GOOGLE_OAUTH", google_->base().c_str(), 1);
    setenv("ZELTO_ENDPOINT_GOOGLE_SEARCH_CONSOLE", api_.origin().c_str(), 1);
    setenv("ZELTO_ENDPOINT_GOOGLE_ANALYTICS_ADMIN", api_.origin().c_str(), 1);
  }
  void TearDown() override { unsetenv("ZELTO_CA_FILE"); }
  void sign_in(const std::string& email = "me@x") {
    Json st{{"accounts",
             {{email,
               {{"client_id", "cid"},
                {"client_secret", ""},
                {"refresh_token", REFRESH},
                {"email", email}}}}},
            {"default", email}};
    google::google_store_write(st);
  }
  Json ask(std::vector<std::string> words) {
    words.insert(words.begin(), "google-properties");
    return Json::parse(answer(words, ""));
  }
  std::unique_ptr<testkit::GoogleStandIn> google_;
  testkit::FixtureServer api_;
};

TEST_F(Properties, NoAccountIsNotConnected) {
  EXPECT_EQ(ask({"--host", "example.org"}), Json({{"ok", false}, {"error", "not connected"}}));
  EXPECT_TRUE(api_.requests().empty());
}

TEST_F(Properties, TheSitesOwnPropertiesComeFirstAndOneOfEachIsProposed) {
  sign_in();
  api_.answer("/webmasters/v3/sites",
              json(sites({{"https://blog.harbortea.example/", "siteOwner"},
                          {"https://www.harbortea.example/", "siteFullUser"},
                          {"sc-domain:harbortea.example", ""},
                          {"https://harbortea.example/shop/", "siteOwner"},
                          {"HTTPS://harbortea.example/", "siteOwner"},
                          {"sc-domain:other.example", "siteUnverifiedUser"}})));
  api_.answer("/v1beta/accountSummaries",
              json(summaries({{"11", "Zeta"}, {"22", "Harbor Tea main"}, {"33", "alpha"}})));
  api_.answer("/v1beta/properties/11/dataStreams", json(stream("https://harbortea.example.de")));
  api_.answer("/v1beta/properties/22/dataStreams", json(Json::object()));
  api_.answer("/v1beta/properties/33/dataStreams", json(Json::object(), 403));
  Json a = ask({"--host", "WWW.HarborTea.example"});
  EXPECT_EQ(a["ok"], true);
  EXPECT_EQ(a["account"], "me@x");
  EXPECT_EQ(a["gsc"], Json({"sc-domain:harbortea.example", "https://www.harbortea.example/",
                            "HTTPS://harbortea.example/", "https://blog.harbortea.example/",
                            "https://harbortea.example/shop/"}))
      << "the host's properties first, domain before prefix; a capital scheme and a path do "
         "not match";
  ASSERT_EQ(a["ga4"].size(), 3u);
  EXPECT_EQ(a["ga4"][0], Json({{"id", "11"},
                               {"name", "Zeta"},
                               {"account", "Harbor"},
                               {"url", "https://harbortea.example.de"}}))
      << "the website address matches as a substring";
  EXPECT_EQ(a["ga4"][1]["id"], "33") << "then by lower-cased name";
  EXPECT_EQ(a["ga4"][2]["id"], "22");
  EXPECT_EQ(a["suggest"], Json({{"gsc", "sc-domain:harbortea.example"}, {"ga4", "11"}}));
  EXPECT_EQ(a["errors"], Json::array());
  for (const auto& r : api_.requests()) {
    EXPECT_EQ(r.header("Authorization").rfind("Bearer tok-", 0), 0u) << r.target;
  }
}

TEST_F(Properties, ASavedChoiceWinsAndNamesTheAccount) {
  sign_in("me@x");
  write_atomic(dir_ / "runs" / "_connections.json",
               R"({"sites": {"harbortea.example": {"gsc": "sc-domain:kept.example",
                 "ga4": "999", "account": "other@x"}}})");
  api_.answer("/webmasters/v3/sites", json(Json::object(), 403));
  api_.answer("/v1beta/accountSummaries", json(Json::object(), 500));
  Json a = ask({"harbortea.example"});
  EXPECT_EQ(a["account"], "other@x") << "the saved account, though the token falls back";
  EXPECT_EQ(a["gsc"], Json::array());
  EXPECT_EQ(a["ga4"], Json::array());
  EXPECT_EQ(a["suggest"], Json({{"gsc", "sc-domain:kept.example"}, {"ga4", "999"}}));
  EXPECT_EQ(a["errors"], Json({"Google Search Console returned status code 403",
                               "Analytics 4 returned status code 500"}));
}

TEST_F(Properties, AnalyticsPagesFollowTheirTokenAndOnly25AddressesAreAsked) {
  sign_in();
  api_.answer("/webmasters/v3/sites", json(sites({})));
  std::vector<std::pair<std::string, std::string>> first, second;
  for (int i = 0; i < 20; ++i) first.push_back({std::to_string(100 + i), "p" + std::to_string(i)});
  for (int i = 20; i < 30; ++i)
    second.push_back({std::to_string(100 + i), "p" + std::to_string(i)});
  api_.answer("/v1beta/accountSummaries?pageSize=200", json(summaries(first, "tok/2=")));
  api_.answer("/v1beta/accountSummaries?pageSize=200&pageToken=tok%2F2%3D",
              json(summaries(second)));
  Json a = ask({"--host", ""});
  EXPECT_EQ(a["ga4"].size(), 30u);
  EXPECT_EQ(api_.requests_to("/v1beta/accountSummaries").size(), 2u)
      << "the page token is percent-encoded in the query";
  int streams = 0;
  for (const auto& r : api_.requests()) streams += r.path().ends_with("/dataStreams");
  EXPECT_EQ(streams, 25);
  EXPECT_EQ(a["suggest"], Json({{"gsc", ""}, {"ga4", ""}})) << "no host, no proposal";
}

TEST_F(Properties, ALaterAnalyticsPageFailingKeepsTheFirstWithoutAddresses) {
  sign_in();
  api_.answer("/webmasters/v3/sites", json(sites({{"sc-domain:harbortea.example", ""}})));
  api_.answer("/v1beta/accountSummaries?pageSize=200",
              json(summaries({{"1", "Harbortea.example Shop"}}, "p2")));
  api_.answer("/v1beta/accountSummaries?pageSize=200&pageToken=p2", json(Json::object(), 500));
  Json a = ask({"--host", "harbortea.example"});
  EXPECT_EQ(
      a["ga4"],
      Json(
          {{{"id", "1"}, {"name", "Harbortea.example Shop"}, {"account", "Harbor"}, {"url", ""}}}));
  EXPECT_EQ(a["errors"], Json({"Analytics 4 returned status code 500"}));
  EXPECT_EQ(a["suggest"]["ga4"], "1") << "the name holds the host";
}

}  // namespace
}  // namespace zelto::connect
