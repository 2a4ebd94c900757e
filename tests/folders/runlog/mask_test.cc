// Secret masking, with published example credentials.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "folders/runlog/runlog.h"

namespace zelto::runlog {
namespace {

struct Case {
  const char* why;
  std::string in;
  std::string out;
};

// The example token of RFC 7519, section 3.1.
const std::string RFC7519_JWT =
    "eyJ0eXAiOiJKV1QiLA0KICJhbGciOiJIUzI1NiJ9."
    "eyJpc3MiOiJqb2UiLA0KICJleHAiOjEzMDA4MTkzODAsDQogImh0dHA6Ly9leGFtcGxlLmNvbS9pc19yb290Ijp0cnVlfQ"
    "."
    "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";

const std::vector<Case> CASES = {
    {"plain text stays", "fetched 12 pages in 3.5 s", "fetched 12 pages in 3.5 s"},
    {"the key of a share link",
     "RESULT {\"link\": \"https://share.example/v/0a1b2c3d4e5f60718293#"
     "Q2hlY2tpbmcta2V5LXRleHQtZm9yLXRlc3RzLTQzY2g\"}",
     "RESULT {\"link\": \"https://share.example/v/0a1b2c3d4e5f60718293#[masked]\"}"},
    {"a share link on this computer", "open http://127.0.0.1:8123/v/abc#k-_9Zz now",
     "open http://127.0.0.1:8123/v/abc#[masked] now"},
    {"another fragment stays", "https://example.com/docs/v2#install",
     "https://example.com/docs/v2#install"},
    {"header takes the rest of the line", "Authorization: Bearer abc.def.ghijklmn",
     "Authorization: [masked]"},
    {"proxy header, any case", "proxy-AUTHORIZATION=Basic dXNlcjpwYXNz",
     "proxy-AUTHORIZATION=[masked]"},
    {"quoted cookie loses its closing quote", "curl -H \"Cookie: sid=abc123456\" https://x/",
     "curl -H \"Cookie: [masked]"},
    {"allow-list header", "x-zelto-allow: 7f3a9c2e", "x-zelto-allow: [masked]"},
    {"message signature headers", "Signature-Input: sig1=(\"@authority\");created=1735689600",
     "Signature-Input: [masked]"},
    {"signature agent", "signature-agent: \"https://bot.example/\"", "signature-agent: [masked]"},
    {"signature", "Signature: sig1=:dGVzdA==:", "Signature: [masked]"},
    {"bearer word with spaces and tab", "use BEARER \t  abcdefgh now", "use BEARER [masked] now"},
    {"seven characters are no credential", "bearer abcdefg", "bearer abcdefg"},
    {"token in prose", "the token   ABCDEFGH1234 expired", "the token [masked] expired"},
    {"password in a URL", "https://user:pass@host/", "https://user:[masked]@host/"},
    {"password with a colon", "ftp://ann:a:b:c@files.example/x",
     "ftp://ann:[masked]@files.example/x"},
    {"user without password", "https://user@host/path", "https://user@host/path"},
    {"query parameter", "GET /feed?API_KEY=abc123&page=2#top",
     "GET /feed?API_KEY=[masked]&page=2#top"},
    {"api_key after &", "/x?a=1&api_key=0123456789abcdef", "/x?a=1&api_key=[masked]"},
    {"a longer parameter name is not a secret name", "/x?tokens=abcdef", "/x?tokens=abcdef"},
    {"URL password and query key together", "https://user:pass@host/?api_key=abc123",
     "https://user:[masked]@host/?api_key=[masked]"},
    {"JSON password", "{\"password\": \"hunter22\", \"n\": 1}",
     "{\"password\": \"[masked]\", \"n\": 1}"},
    {"short JSON value stays", "{\"token\": 123}", "{\"token\": 123}"},
    {"four characters are a secret", "pwd=abcd", "pwd=[masked]"},
    {"three characters are not", "pwd=abc", "pwd=abc"},
    {"name inside a longer word", "passwords=abcdef my_token=abcdef",
     "passwords=abcdef my_token=abcdef"},
    {"name after a hyphen", "my-token=abcdef", "my-token=[masked]"},
    {"AWS documentation key", "key AKIAIOSFODNN7EXAMPLE here", "key [masked] here"},
    {"AWS key in a URL path", "https://x/AKIAIOSFODNN7EXAMPLE/y", "https://x/[masked]/y"},
    {"glued to a letter", "xAKIAIOSFODNN7EXAMPLE", "xAKIAIOSFODNN7EXAMPLE"},
    {"other letter case", "akiaiosfodnn7example", "akiaiosfodnn7example"},
    {"RFC 7519 JWT", "id " + RFC7519_JWT, "id [masked]"},
    {"Anthropic key form", "k=sk-ant-api03-abcdefgh", "k=[masked]"},
    {"OpenAI project key form", "sk-proj-abcdefghijklmnopqrst", "[masked]"},
    {"Google API key form", "AIzaSyA1234567890abcdefghij", "[masked]"},
    {"GitHub token form", "ghp_ABCDEFGHIJKLMNOPQRST1234", "[masked]"},
    {"Slack token form", "xoxb-1234567890-abc", "[masked]"},
    {"Stripe test key form", "sk_test_abcdefghij12", "[masked]"},
    {"Google OAuth token form", "ya29.a0AfH6SMBxxxxxxxxxxxxxxxx", "[masked]"},
    {"this system's token form", "zelto_" + std::string(40, 'a'), "[masked]"},
    {"invalid UTF-8 is repaired", std::string("a\xff b"), "a\xef\xbf\xbd b"},
};

TEST(Mask, MasksEachShapeOfSecret) {
  for (const Case& c : CASES) EXPECT_EQ(mask(c.in), c.out) << c.why;
}

TEST(Mask, MaskingTwiceEqualsMaskingOnce) {
  for (const Case& c : CASES) EXPECT_EQ(mask(mask(c.in)), mask(c.in)) << c.why;
}

TEST(Mask, RegisteredHeaderNamesAreMaskedToo) {
  EXPECT_EQ(mask("X-Site-Entry: hello world"), "X-Site-Entry: hello world");
  mask_header_name("X-Site-Entry");
  mask_header_name("x-site-entry");  // twice is fine
  EXPECT_EQ(mask("x-site-entry: hello world"), "x-site-entry: [masked]");
  EXPECT_EQ(mask(mask("X-SITE-ENTRY=abc")), "X-SITE-ENTRY=[masked]");
  EXPECT_THROW(mask_header_name("bad name"), Error);
  EXPECT_THROW(mask_header_name(""), Error);
  EXPECT_THROW(mask_header_name("a(b"), Error);
}

}  // namespace
}  // namespace zelto::runlog
