// Secrets stay with the crawled site: allow-list headers, authorisation and
// cookies never reach another host, whichever client carries them.
#include "core/http.h"
#include "core/http_async.h"
#include "fetch_fixture.h"
#include "fixture_server.h"

namespace zelto::crawl::test {
namespace {

using testkit::Answer;
using testkit::FixtureServer;

// The crawled site is 127.0.0.1; "localhost" is another host on the same
// loopback address.
std::string elsewhere(const FixtureServer& other, std::string_view path) {
  return "http://localhost:" + std::to_string(other.port()) + std::string(path);
}

// Two servers play the crawled site and a foreign host. The site redirects /go to /landing on the
// other one, so a single request shows which headers survive the change of host.
class SecretsTest : public FetchTest {
 protected:
  void SetUp() override {
    // The base SetUp resets the crawl identity, so it must run before the host and the secret are
    // set.
    FetchTest::SetUp();
    crawl_identity().host = "127.0.0.1";
    crawl_identity().secret = {{"X-Allow-Crawler", "s3cret"}};
    site.answer("/go", Answer::redirect(elsewhere(other, "/landing"), 302));
    other.answer("/landing", Answer::html("<p>there</p>"));
  }
  // Both halves count: the secrets must have reached the site, or their absence on the other host
  // would prove nothing. A header that was not sent reads as an empty string.
  void expect_secret_stayed() {
    auto asked = site.requests_to("/go");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].header("X-Allow-Crawler"), "s3cret");
    EXPECT_EQ(asked[0].header("Authorization"), "Bearer abc");
    auto landed = other.requests_to("/landing");
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(landed[0].header("X-Allow-Crawler"), "");
    EXPECT_EQ(landed[0].header("Authorization"), "");
    EXPECT_EQ(landed[0].header("User-Agent"), user_agent_text()) << "plain headers go on";
  }
  http::Request request() {
    http::Request r;
    r.url = site.url("/go");
    // hdrs adds the allow-list header according to the address it is given, so r.url has to be set
    // first. Authorization is passed in by hand, as a caller of the client would do.
    r.headers = hdrs(r.url, {{"Authorization", "Bearer abc"}});
    r.secret_headers = secret_names();
    return r;
  }
  FixtureServer site;
  FixtureServer other;
};

TEST_F(SecretsTest, HeadersBuiltForTheSiteOnly) {
  EXPECT_TRUE(hdrs(site.url("/")).has("X-Allow-Crawler"));
  EXPECT_TRUE(hdrs("http://www.127.0.0.1/").has("X-Allow-Crawler"));
  EXPECT_FALSE(hdrs(elsewhere(other, "/")).has("X-Allow-Crawler"));
  EXPECT_FALSE(hdrs().has("X-Allow-Crawler")) << "no address, no secret";
  // An address that cannot be parsed has no host to compare, so it gets no secret.
  EXPECT_FALSE(hdrs("http://[bad/").has("X-Allow-Crawler"));
  crawl_identity().host.clear();
  EXPECT_FALSE(hdrs(site.url("/")).has("X-Allow-Crawler")) << "no crawl host, no secret";
}

TEST_F(SecretsTest, HeadersBuiltForTheSitesOwnPortOnly) {
  crawl_identity().site = "127.0.0.1:" + std::to_string(site.port());
  const std::string other_port = "http://127.0.0.1:" + std::to_string(other.port()) + "/";
  EXPECT_TRUE(hdrs(site.url("/a")).has("X-Allow-Crawler"));
  EXPECT_FALSE(hdrs(other_port).has("X-Allow-Crawler")) << "another port is another site";
  crawl_identity().site.clear();
  EXPECT_TRUE(hdrs(other_port).has("X-Allow-Crawler")) << "without a site key the host decides";
}

TEST_F(SecretsTest, BlockingClientDropsSecretsOnAnotherHost) {
  http::CurlClient client;
  http::Response r = client.send(request());
  EXPECT_EQ(r.status, 200);
  // The final address shows that the redirect was followed; without that the checks on the second
  // server would have nothing to look at.
  EXPECT_EQ(r.url, elsewhere(other, "/landing"));
  expect_secret_stayed();
}

TEST_F(SecretsTest, AsyncClientDropsSecretsOnAnotherHost) {
  http::AsyncClient client;
  std::optional<http::Response> got;
  // The callback fills got while run() drives the transfer, so the result can be read only after
  // run() returns.
  client.send(request(), [&](http::AsyncResult r) { got = r.response; });
  client.run();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200);
  ASSERT_EQ(got->history.size(), 1u);
  expect_secret_stayed();
}

TEST_F(SecretsTest, SiteGetDropsSecretsOnAnotherHost) {
  // Only the headers are handed over, without the list of secret names that request() also
  // carries, so site_get itself has to see that they are dropped.
  http::Response r = site_get(site.url("/go"), {.headers = request().headers});
  EXPECT_EQ(r.status, 200);
  expect_secret_stayed();
}

TEST_F(SecretsTest, CookiesAreKeptForTheCrawledSiteOnly) {
  site.answer("/set", Answer::html("ok").header("Set-Cookie", "site=1; Path=/"));
  site.answer("/again", Answer::html("ok"));
  other.answer("/set", Answer::html("ok").header("Set-Cookie", "other=2; Path=/"));
  other.answer("/again", Answer::html("ok"));
  http::ClientOptions options;
  options.cookies = site_cookies();
  http::AsyncClient client(options);
  // In this round /again may be asked before the answer of /set has stored its cookie, so its
  // Cookie header is not checked here.
  for (const auto& url :
       {site.url("/set"), elsewhere(other, "/set"), site.url("/again"), elsewhere(other, "/again")})
    client.send(http::Request{.url = url}, [](http::AsyncResult) {});
  client.run();  // the four run at once; ask the second round after the first
  client.send(http::Request{.url = site.url("/again")}, [](http::AsyncResult) {});
  client.send(http::Request{.url = elsewhere(other, "/again")}, [](http::AsyncResult) {});
  client.run();
  // back() picks the latest request, the one of the second round, when both /set answers have
  // already been handled.
  EXPECT_EQ(site.requests_to("/again").back().header("Cookie"), "site=1");
  EXPECT_EQ(other.requests_to("/again").back().header("Cookie"), "")
      << "another host's cookie is not kept";

  http::ClientOptions none;
  none.cookies = no_cookies();
  // This client sets and asks again in order, and its /again is now the latest one on the site.
  // The cookie kept by the earlier client must not show up in it.
  http::CurlClient plain(none);
  plain.get(site.url("/set"));
  plain.get(site.url("/again"));
  EXPECT_EQ(site.requests_to("/again").back().header("Cookie"), "") << "no_cookies keeps none";
}

TEST_F(FetchTest, LimitsReadFromTheEnvironment) {
  struct Case {
    const char* value;
    std::optional<long long> want;  // none: an error
  } cases[] = {{nullptr, 7}, {"", 7},    {" 500000000 ", 500000000},
               {"+3", 3},    {"-2", -2}, {"5GB", {}},
               {"1.5", {}},  {"+", {}}};
  // Unset and empty both give the fallback 7. Spaces around the number and a leading sign are
  // accepted, while a unit, a fraction or a sign without digits throws.
  for (const auto& c : cases) {
    if (c.value)
      setenv("ZELTO_TEST_LIMIT", c.value, 1);
    else
      unsetenv("ZELTO_TEST_LIMIT");
    if (!c.want)
      EXPECT_THROW(env_limit("ZELTO_TEST_LIMIT", 7), Error) << c.value;
    else
      EXPECT_EQ(env_limit("ZELTO_TEST_LIMIT", 7), *c.want) << (c.value ? c.value : "unset");
  }
  // The variable is removed because it would otherwise stay set for the rest of the process.
  unsetenv("ZELTO_TEST_LIMIT");
  EXPECT_EQ(offline_max(), 1800);
  EXPECT_EQ(Fetcher::refusal_limit(), 6);
}

TEST(AccessReason, FailureTextsToReasons) {
  struct Case {
    const char* why;
    const char* reason;
  } cases[] = {
      {"Could not resolve host: nowhere.invalid", "the domain does not resolve"},
      {"[Errno -2] Name or service not known", "the domain does not resolve"},
      {"Operation timed out after 300 milliseconds", "no response before the timeout"},
      {"[SSL: CERTIFICATE_VERIFY_FAILED] certificate verify failed", "the TLS connection failed"},
      {"Connection reset by peer", "no response (the connection failed)"},
      {"", "no response (the connection failed)"},
  };
  // The texts are matched by what they contain, in the wording of different libraries. One that
  // fits no other reason, such as the empty text, counts as a failed connection.
  for (const auto& c : cases) EXPECT_EQ(zelto_access_reason(c.why), c.reason) << c.why;
}

}  // namespace
}  // namespace zelto::crawl::test
