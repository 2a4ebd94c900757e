// One site from any of its spellings: the run-folder key, the address, the
// bare host and a full start address, each with and without a port.
#include <gtest/gtest.h>

#include "core/site.h"

namespace zelto {
namespace {

struct Spelling {
  const char* text;
  const char* address;
  const char* key;
};

// Every spelling in a group names one site; the group's address and key
// are written out once per row.
const Spelling SPELLINGS[] = {
    // a loopback site on its own port
    {"127.0.0.1:45939", "127.0.0.1:45939", "127.0.0.1_45939"},
    {"127.0.0.1_45939", "127.0.0.1:45939", "127.0.0.1_45939"},
    {"http://127.0.0.1:45939/", "127.0.0.1:45939", "127.0.0.1_45939"},
    {" HTTP://127.0.0.1:045939/a?b#c ", "127.0.0.1:45939", "127.0.0.1_45939"},
    // a bare host: "www.", case, a trailing dot, user information and the usual ports do not count
    {"example.com", "example.com", "example.com"},
    {"WWW.Example.COM", "example.com", "example.com"},
    {"https://www.example.com/shop", "example.com", "example.com"},
    {"example.com.", "example.com", "example.com"},
    {"https://user:pw@example.com/", "example.com", "example.com"},
    {"example.com:443", "example.com", "example.com"},
    {"http://example.com:80/", "example.com", "example.com"},
    {"example.com_443", "example.com", "example.com"},
    {"example.com:", "example.com", "example.com"},
    // the same host on another port
    {"example.com:8443", "example.com:8443", "example.com_8443"},
    {"https://WWW.example.com:8443/x", "example.com:8443", "example.com_8443"},
    {"example.com_8443", "example.com:8443", "example.com_8443"},
    // IPv6 literals, in brackets, bare and as a key, long and short
    {"[::1]:8080", "[::1]:8080", "ipv6-0-0-0-0-0-0-0-1_8080"},
    {"http://[0:0:0:0:0:0:0:1]:8080/", "[::1]:8080", "ipv6-0-0-0-0-0-0-0-1_8080"},
    {"ipv6-0-0-0-0-0-0-0-1_8080", "[::1]:8080", "ipv6-0-0-0-0-0-0-0-1_8080"},
    {"::1", "[::1]", "ipv6-0-0-0-0-0-0-0-1"},
    {"[2001:DB8::1]:443", "[2001:db8::1]", "ipv6-2001-db8-0-0-0-0-0-1"},
    {"ipv6-2001-db8-0-0-0-0-0-1", "[2001:db8::1]", "ipv6-2001-db8-0-0-0-0-0-1"},
    // a host with a character folder names cannot hold keeps it for people
    {"my_host.test:81", "my_host.test:81", "my_host.test_81"},
    // names no site
    {"", "", ""},
    {"http:///path", "", ""},
    {"[nope]:80", "", ""},
};

TEST(Site, EverySpellingGivesOneAddressAndOneKey) {
  for (const Spelling& s : SPELLINGS) {
    Site site = site_of(s.text);
    EXPECT_EQ(site.address(), s.address) << s.text;
    EXPECT_EQ(site.key(), s.key) << s.text;
    // Each spelling the site gives reads back as the same site.
    EXPECT_EQ(site_of(site.address()), site) << s.text;
    EXPECT_EQ(site_of(site.key()), site) << s.text;
  }
}

TEST(Site, SitesDifferingOnlyByPortNeverMatch) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"127.0.0.1:45939", "127.0.0.1_45939", true},
      {"127.0.0.1:45939", "http://127.0.0.1:45939/page", true},
      {"127.0.0.1:45939", "127.0.0.1:40737", false},
      {"127.0.0.1", "127.0.0.1:40737", false},
      {"127.0.0.1_40737", "127.0.0.1", false},
      {"example.com", "example.com:8443", false},
      {"example.com", "https://www.example.com:443/", true},
      {"[::1]:8080", "[::1]:8081", false},
      {"[::1]", "::1", true},
      {"shop.example.com", "example.com", false},  // a subdomain is another site
      {"", "", false},                             // nothing is no site, not the same one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_site(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(same_site(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace zelto
