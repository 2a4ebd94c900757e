// Field values as servers write them: request lines and URLs, addresses
// with ports, brackets and forwarded lists, and times in every notation.
#include <gtest/gtest.h>

#include "sources/logformats/logformats.h"

namespace zelto::logformats {
namespace {

TEST(SplitUrl, TakesPathQueryAndHostFromRequestLinesAndUrls) {
  struct Case {
    const char* input;
    const char* path;
    const char* host;
  } cases[] = {
      {"GET /a?b=1 HTTP/1.1", "/a?b=1", ""},
      {"GET http://Example.COM:8080/a/b?x=1#top HTTP/1.1", "/a/b?x=1", "example.com"},
      {"https://example.com", "/", "example.com"},
      {"https://example.com?q", "/?q", "example.com"},
      {"https://user@[2001:DB8::1]:443/x", "/x", "2001:db8::1"},
      // The prefix test is case-sensitive, and a lower-case method is no method.
      {"HTTPS://example.com/a", "HTTPS://example.com/a", ""},
      {"get /a HTTP/1.1", "get /a HTTP/1.1", ""},
      {"-", "-", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    auto [path, host] = split_url(std::string_view(c.input));
    EXPECT_EQ(path, c.path) << c.input;
    EXPECT_EQ(host, c.host) << c.input;
  }
  EXPECT_EQ(split_url_value(Json(nullptr)).first, "");
  EXPECT_THROW(split_url(std::string_view("GET http://[::1/a HTTP/1.1")), Error);
}

TEST(BareIp, RemovesBracketsPortsAndForwardedLists) {
  struct Case {
    const char* input;
    const char* bare;
  } cases[] = {
      {"[::1]:443", "::1"},
      {"[2001:db8::1]", "2001:db8::1"},
      {"[::1", "::"},
      {"1.2.3.4:80", "1.2.3.4"},
      {" 1.2.3.4 ", "1.2.3.4"},
      {"2001:db8::1", "2001:db8::1"},
      {"a, b", "a"},
      {"1.2.3.4:80, 5.6.7.8", "1.2.3.4"},
      // The only colon belongs to the later member, so the list is cut there.
      {"5.6.7.8, 1.2.3.4:80", "5.6.7.8, 1.2.3.4"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(bare_ip(std::string_view(c.input)), c.bare) << c.input;
  EXPECT_EQ(bare_ip_value(Json(nullptr)), "");
}

TEST(When, ReadsEpochNumbersWebServerStampsAndIso8601) {
  struct Case {
    const char* input;
    std::optional<double> seconds;
  } cases[] = {
      {"1704153600", 1704153600.0},
      {"1704153600123", 1704153600.123},
      {"1704153600123456789", 1704153600.1234567},
      // Sixteen digits are read as milliseconds: no step for microseconds.
      {"1704153600123456", 1704153600123.456},
      {"20240102", 1704153600.0},
      {"02/Jan/2024:03:04:05 +0100", 1704161045.0},
      {"02/jan/2024:03:04:05 +01:00", 1704161045.0},
      {"10/Oct/2000:13:55:36 -0700", 971211336.0},
      {"2024-01-02", 1704153600.0},
      {"2024-01-02 03:04:05", 1704164645.0},
      {"2024-01-02T03:04:05Z", 1704164645.0},
      {"2024-01-02T03:04:05.5+00:00", 1704164645.5},
      // With a leading space the number pattern fails and nothing else reads it.
      {" 1704153600", std::nullopt},
      {"31/Feb/2024:03:04:05 +0000", std::nullopt},
      {"02/Jan/2024:03:04:05", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"yesterday", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = when(std::string_view(c.input));
    ASSERT_EQ(got.has_value(), c.seconds.has_value()) << c.input;
    if (got) {
      EXPECT_NEAR(*got, *c.seconds, 1e-6) << c.input;
    }
  }
  EXPECT_EQ(when_value(Json(20240102)), 20240102.0);
  EXPECT_EQ(when_value(Json(0)), 0.0);
  EXPECT_EQ(when_value(Json(1704153600123)), 1704153600.123);
  EXPECT_FALSE(when_value(Json(nullptr)));
}

}  // namespace
}  // namespace zelto::logformats
