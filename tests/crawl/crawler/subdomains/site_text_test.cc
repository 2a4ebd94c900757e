// The site a text given to the subdomain lookup names, and the texts it
// refuses with a sentence: an address pasted whole, with a port, or with
// another site's address in its query.
#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "crawl/crawler/net/subdomain_reading.h"

namespace zelto::crawl::subdomain_reading {
namespace {

TEST(SubdomainSiteText, NamesTheSiteAndPort) {
  struct Case {
    const char* text;
    const char* name;
    int port;
  } cases[] = {
      {"example.com", "example.com", 0},
      {"  https://www.Example.COM/  ", "example.com", 0},
      {"example.com:8443", "example.com", 8443},
      {"https://shop.example.com:65535/a?b#c", "shop.example.com", 65535},
      {"example.com./", "example.com", 0},
      // Another site's address in the query or fragment names no site.
      {"example.com/login?next=https://other.org/", "example.com", 0},
      {"https://example.com/a#https://other.org", "example.com", 0},
      {"example.com/go/https://other.org", "example.com", 0},
  };
  for (const auto& c : cases) {
    Site site = site_of(c.text);
    EXPECT_EQ(site.name, c.name) << c.text;
    EXPECT_EQ(site.port, c.port) << c.text;
  }
}

TEST(SubdomainSiteText, RefusesWithASentence) {
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"example.com:0", "is not a number from 1 to 65535."},
      {"example.com:00000", "is not a number from 1 to 65535."},
      {"example.com:65536", "is not a number from 1 to 65535."},
      {"example.com:", "is not a number from 1 to 65535."},
      {"example.com:8a", "is not a number from 1 to 65535."},
      {"localhost", "is not a site name with subdomains"},
      {"https://", "is not a site name with subdomains"},
      {"*.example.com", "is not a site name with subdomains"},
      {"-x.example.com", "is not a site name with subdomains"},
  };
  for (const auto& c : cases) {
    try {
      Site site = site_of(c.text);
      ADD_FAILURE() << c.text << " was read as " << site.name << ":" << site.port;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
          << c.text << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace zelto::crawl::subdomain_reading
