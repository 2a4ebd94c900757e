// AWS Signature Version 4 as R2 takes it: the S3 API reference's worked
// examples (access key AKIAIOSFODNN7EXAMPLE, 24 May 2013, us-east-1) give
// their published signatures, and the choices made within the standard.
#include <gtest/gtest.h>

#include "../../folders/paths/scratch.h"
#include "sources/cloudflare/cloudflare.h"

namespace zelto::cloudflare {
namespace {

using zelto::testing::EnvGuard;

constexpr const char* kKeyId = "AKIAIOSFODNN7EXAMPLE";
constexpr const char* kSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
constexpr std::time_t kMay24 = 1369353600;  // 2013-05-24T00:00:00Z
constexpr const char* kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string header(const HeaderSet& set, const std::string& name) {
  for (const auto& [n, v] : set)
    if (n == name) return v;
  return "";
}

std::string signature(const HeaderSet& set) {
  auto auth = header(set, "authorization");
  return auth.substr(auth.rfind('=') + 1);
}

TEST(Sigv4, GivesTheWorkedExamplesSignatures) {
  struct Case {
    const char* what;
    const char* method;
    const char* url;
    HeaderSet headers;
    std::string payload;
    const char* signed_headers;
    const char* signature;
  } cases[] = {
      {"GET Object with a range",
       "GET",
       "https://examplebucket.s3.amazonaws.com/test.txt",
       {{"Range", "bytes=0-9"}},
       "",
       "host;range;x-amz-content-sha256;x-amz-date",
       "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
      {"PUT Object",
       "PUT",
       "https://examplebucket.s3.amazonaws.com/test$file.text",
       {{"Date", "Fri, 24 May 2013 00:00:00 GMT"}, {"x-amz-storage-class", "REDUCED_REDUNDANCY"}},
       "Welcome to Amazon S3.",
       "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class",
       "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
      {"GET Bucket Lifecycle",
       "GET",
       "https://examplebucket.s3.amazonaws.com/?lifecycle",
       {},
       "",
       "host;x-amz-content-sha256;x-amz-date",
       "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
      {"GET Bucket (list objects)",
       "GET",
       "https://examplebucket.s3.amazonaws.com/?max-keys=2&prefix=J",
       {},
       "",
       "host;x-amz-content-sha256;x-amz-date",
       "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
  };
  for (const auto& c : cases) {
    auto set =
        sigv4(c.method, c.url, kKeyId, kSecret,
              {.region = "us-east-1", .now = kMay24, .headers = c.headers, .payload = c.payload});
    EXPECT_EQ(header(set, "authorization"),
              std::string("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/"
                          "aws4_request, SignedHeaders=") +
                  c.signed_headers + ", Signature=" + c.signature)
        << c.what;
  }
}

TEST(Sigv4, SignsR2RequestsWithTheThreeHeadersInOrder) {
  auto set = sigv4("GET", "http://127.0.0.1:8787", "id", "secret", {.now = kMay24});
  ASSERT_EQ(set.size(), 4u);
  EXPECT_EQ(set[0], (std::pair<std::string, std::string>{"host", "127.0.0.1:8787"}));
  EXPECT_EQ(set[1], (std::pair<std::string, std::string>{"x-amz-content-sha256", kEmpty}));
  EXPECT_EQ(set[2], (std::pair<std::string, std::string>{"x-amz-date", "20130524T000000Z"}));
  EXPECT_NE(header(set, "authorization")
                .find("/20130524/auto/s3/aws4_request, "
                      "SignedHeaders=host;x-amz-content-sha256;x-amz-date,"),
            std::string::npos);
  // The same request at the same instant signs the same; the secret is in no header.
  EXPECT_EQ(sigv4("GET", "http://127.0.0.1:8787", "id", "secret", {.now = kMay24}), set);
  for (const auto& [n, v] : set) EXPECT_EQ(v.find("secret"), std::string::npos) << n;
  // A URL without a path signs "/": the same as one with it.
  EXPECT_EQ(signature(set),
            signature(sigv4("GET", "http://127.0.0.1:8787/", "id", "secret", {.now = kMay24})));
}

TEST(Sigv4, SignsTheQueryAsSortedReencodedFormData) {
  struct Case {
    const char* query;
    const char* same_as;  // a query that must sign the same
  } cases[] = {
      {"list-type=2&prefix=logs%2F2025&continuation-token=a+b%2Bc",
       "continuation-token=a%20b%2Bc&list-type=2&prefix=logs/2025"},
      {"b=2&a", "a=&b=2"},
      {"a=2&a=1", "a=1&a=2"},
      {"x=1&&y=2", "x=1&y=2"},
  };
  for (const auto& c : cases) {
    auto one =
        sigv4("GET", std::string("https://r2.test/bucket?") + c.query, "id", "s", {.now = kMay24});
    auto two = sigv4("GET", std::string("https://r2.test/bucket?") + c.same_as, "id", "s",
                     {.now = kMay24});
    EXPECT_EQ(signature(one), signature(two)) << c.query;
  }
  EXPECT_NE(signature(sigv4("GET", "https://r2.test/b?a=1", "id", "s", {.now = kMay24})),
            signature(sigv4("GET", "https://r2.test/b?a=2", "id", "s", {.now = kMay24})));
}

TEST(Sigv4, TakesExtraHeadersUnderLowerCaseNames) {
  auto set =
      sigv4("GET", "https://r2.test/b", "id", "s",
            {.now = kMay24,
             .headers = {{"Range", "bytes=0-9"}, {"HOST", "other.test"}, {"x-note", "a   b"}}});
  EXPECT_EQ(set[0], (std::pair<std::string, std::string>{"host", "other.test"}));
  EXPECT_EQ(header(set, "range"), "bytes=0-9");
  EXPECT_EQ(header(set, "x-note"), "a   b");  // sent unchanged, signed squeezed
  auto squeezed =
      sigv4("GET", "https://r2.test/b", "id", "s",
            {.now = kMay24,
             .headers = {{"Range", "bytes=0-9"}, {"HOST", "other.test"}, {"x-note", "a b"}}});
  EXPECT_EQ(signature(set), signature(squeezed));
}

TEST(Sigv4, DatesTheScopeWithTheRequestsUtcDay) {
  auto set = sigv4("GET", "https://r2.test/", "id", "s", {.now = kMay24 - 1});
  EXPECT_EQ(header(set, "x-amz-date"), "20130523T235959Z");
  EXPECT_NE(header(set, "authorization").find("Credential=id/20130523/"), std::string::npos);
}

TEST(R2Keys, AreTheTokensIdAndTheHashOfTheToken) {
  auto [id, secret] = r2_keys("token", "abc123");
  EXPECT_EQ(id, "abc123");
  EXPECT_EQ(secret, "3c469e9d6c5875d37a43f353d4f88e61fcf812c66eee3457465a40b0da4153e0");
  EXPECT_NE(r2_keys("token ", "abc123").second, secret);
}

TEST(R2Endpoint, IsTheSettingWhenGiven) {
  EnvGuard env;
  env.set("ZELTO_R2_ENDPOINT", "");
  EXPECT_EQ(r2_endpoint("acc"), "https://acc.r2.cloudflarestorage.com");
  env.set("ZELTO_R2_ENDPOINT", "http://127.0.0.1:9000/prefix");
  EXPECT_EQ(r2_endpoint("acc"), "http://127.0.0.1:9000/prefix");
}

}  // namespace
}  // namespace zelto::cloudflare
