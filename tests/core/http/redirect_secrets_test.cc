// Which headers follow a redirect: secrets stay with the first request's
// host, and "that host" means exactly that name, however the next address
// spells it. A name that merely ends or starts like the host is another host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/http_easy.h"

namespace zelto::http::detail {
namespace {

struct HostPair {
  const char* from;  // the first request's address
  const char* to;    // the Location of its redirect
  bool same;         // true: the secrets go on
  const char* why;
};

const HostPair kPairs[] = {
    {"https://example.com/a", "https://example.com/b", true, "the same host"},
    {"https://example.com/a", "/b", true, "a relative location"},
    {"https://example.com/a", "//example.com/b", true, "a scheme-relative location"},
    {"https://example.com/a", "https://EXAMPLE.COM/b", true, "host names ignore case"},
    {"https://Example.Com/a", "https://example.com/b", true, "either side's case"},
    {"https://example.com/a", "http://example.com/b", true, "another scheme, the same host"},
    // Deliberate: the secrets belong to a host, as cookies do, not to one port.
    {"https://example.com/a", "https://example.com:8443/b", true, "another port"},
    {"https://example.com/a", "https://evil-example.com/b", false, "a name ending in the host"},
    {"https://example.com/a", "https://evilexample.com/b", false, "the host glued to a prefix"},
    {"https://example.com/a", "https://www.example.com/b", false, "a subdomain"},
    {"https://www.example.com/a", "https://example.com/b", false, "the parent domain"},
    {"https://example.com/a", "https://example.com.evil.test/b", false, "the host as a prefix"},
    {"https://example.com/a", "https://example.co/b", false, "the host cut short"},
    {"https://example.com/a", "https://example.com./b", false, "a trailing dot"},
    {"https://example.com./a", "https://example.com/b", false, "a trailing dot on the first"},
    {"https://example.com/a", "https://example.com@evil.test/b", false,
     "the host as a user name before another host"},
    {"https://example.com/a", "https://evil.test/example.com", false, "the host in the path"},
    {"https://example.com/a", "https://evil.test/?h=example.com", false, "the host in the query"},
    {"https://b\xC3\xBC"
     "cher.example/a",
     "https://xn--bcher-kva.example/b", false, "an IDN and its punycode are compared as written"},
    {"https://b\xC3\xBC"
     "cher.example/a",
     "https://b\xC3\xBC"
     "cher.example/b",
     true, "the same IDN"},
    {"https://127.0.0.1/a", "https://127.0.0.10/b", false, "an address ending like the host"},
    {"http://127.0.0.1:8080/a", "http://localhost:8080/b", false, "another name, one address"},
    {"http://[::1]/a", "http://[::1]:81/b", true, "an IPv6 host on another port"},
};

TEST(RedirectSecrets, StayWithTheFirstHostExactly) {
  for (const HostPair& p : kPairs) {
    Request request;
    request.url = p.from;
    request.headers.add("Authorization", "Bearer a");
    request.headers.add("Cookie", "sid=b");
    request.headers.add("Proxy-Authorization", "Basic c");
    request.headers.add("X-Allow-Crawler", "d");
    request.headers.add("Accept", "text/html");
    request.secret_headers = {"X-Allow-Crawler"};
    Request hop = request;
    Response answer;
    answer.status = 302;
    answer.headers.add("Location", p.to);
    std::vector<Response> history;
    auto next = next_hop(request, hop, request.url, answer, history, 5);
    ASSERT_TRUE(next) << p.why;
    for (const char* name : {"Authorization", "Cookie", "Proxy-Authorization", "X-Allow-Crawler"})
      EXPECT_EQ(hop.headers.has(name), p.same) << name << ": " << p.why << " (" << *next << ")";
    EXPECT_TRUE(hop.headers.has("Accept")) << "plain headers always go on: " << p.why;
  }
}

TEST(RedirectSecrets, ANextHopCarriesNoUserInformation) {
  struct Case {
    const char* location;
    const char* next;
  };
  const Case cases[] = {
      {"https://user:pw@other.test/b", "https://other.test/b"},
      {"https://user@example.com/b?q=1", "https://example.com/b?q=1"},
      {"//:pw@other.test:8080/c", "https://other.test:8080/c"},
      {"/plain", "https://example.com/plain"},
  };
  for (const Case& c : cases) {
    Request request;
    request.url = "https://example.com/a";
    Request hop = request;
    Response answer;
    answer.status = 301;
    answer.headers.add("Location", c.location);
    std::vector<Response> history;
    EXPECT_EQ(next_hop(request, hop, request.url, answer, history, 5), c.next) << c.location;
  }
}

}  // namespace
}  // namespace zelto::http::detail
