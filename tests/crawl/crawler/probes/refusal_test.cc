// The stop record of a crawl refused REFUSALS times: the plain comparison
// request against a fixture server, and Shopify named when the site runs
// on it and the crawl carries no signature.
#include <gtest/gtest.h>

#include "crawl/crawler/crawler.h"
#include "crawl/crawler/driver/platform_seen.h"
#include "crawl/crawler/driver/refusal.h"
#include "crawl/crawler/net/fetcher.h"
#include "fixture_server.h"

namespace zelto::crawl::test {
namespace {

using testkit::Answer;
using testkit::FixtureServer;

// Each test scripts what the server answers to "/", builds the crawl's own refused answer with
// refused(), and hands it to refusal_diagnosis, which sends its plain request to the same address
// and returns the record as JSON.
class Refusal : public ::testing::Test {
 protected:
  void SetUp() override {
    crawl_identity() = Identity{};
    crawl_identity().ua = user_agent_text();
    crawl_identity().name = "Tester";
    crawl_identity().host = "127.0.0.1";
    // A flag shared by the process, which the diagnosis can set. It is cleared before and after
    // each test so that no other test starts with Shopify already seen.
    shopify_seen() = false;
  }
  void TearDown() override { shopify_seen() = false; }
  // No body or headers are filled in, so any vendor named in the record must come from the plain
  // request.
  Fetched refused(const std::string& url, int status) {
    Fetched f;
    f.url = url;
    f.status = status;
    return f;
  }
  FixtureServer server;
};

TEST_F(Refusal, ThePlainRequestIsDiagnosed) {
  server.answer("/", Answer::with_status(403, "<div id=\"px-captcha\"></div>"));
  Json d = refusal_diagnosis(refused(server.url("/"), 403));
  EXPECT_EQ(d["code"], "interactive");
  EXPECT_EQ(d["vendor"], "PerimeterX (HUMAN)");
  EXPECT_EQ(d["url"], server.url("/"));
  EXPECT_EQ(d["agent"], "Tester");
  auto asked = server.requests_to("/");
  // One request is enough for the comparison. It keeps the crawl's User-Agent but sends no cookie.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].header("User-Agent"), user_agent_text());
  EXPECT_EQ(asked[0].header("Cookie"), "");
}

TEST_F(Refusal, APlainRequestLetThroughJudgesTheCrawlsOwnAnswer) {
  server.answer("/", Answer::html("<p>welcome</p>"));
  Json d = refusal_diagnosis(refused(server.url("/"), 403));
  EXPECT_EQ(d["code"], "refused");
  EXPECT_EQ(d["evidence"],
            "status code 403, no bot protection named in the response; a plain request with the "
            "same User-Agent was answered 200");
}

TEST_F(Refusal, ShopifyIsNamedUnlessTheCrawlSigns) {
  server.answer("/", Answer::with_status(403).header("X-ShopId", "42"));
  Json d = refusal_diagnosis(refused(server.url("/"), 403));
  // Noticing the shop header is a side effect of the diagnosis: the flag stays set for the call
  // below.
  EXPECT_TRUE(shopify_seen());
  EXPECT_EQ(d["vendor"], "Shopify");
  EXPECT_EQ(d["next"], Json({"shopify", "chrome", "agent", "allowlist"}));
  EXPECT_NE(d["evidence"].get<std::string>().find("; the site runs on Shopify"), std::string::npos);

  // The server still answers as a shop and the flag is still set, so the signature alone takes the
  // vendor and the "shopify" step away.
  crawl_identity().secret = {{"Signature-Agent", "\"https://shop.test\""}};
  d = refusal_diagnosis(refused(server.url("/"), 403));
  EXPECT_TRUE(d["vendor"].is_null());
  EXPECT_EQ(d["next"][0], "chrome");
}

TEST_F(Refusal, NoAnswerToThePlainRequestJudgesTheCrawlsAnswer) {
  // Nothing is expected to listen on port 9, so the plain request fails and the 429 passed in
  // decides the code.
  Json d = refusal_diagnosis(refused("http://127.0.0.1:9/", 429));
  EXPECT_EQ(d["code"], "rate_limited");
}

}  // namespace
}  // namespace zelto::crawl::test
