// The host an address names, as callers compare it: lower case, without
// port, user information or IPv6 brackets' surroundings.
#include <gtest/gtest.h>

#include <string>

#include "core/http.h"

namespace zelto::http {
namespace {

struct HostCase {
  const char* url;
  const char* host;
};

const HostCase kHosts[] = {
    {"https://example.com/a", "example.com"},
    {"https://EXAMPLE.Com/a", "example.com"},
    {"http://User:Pw@Shop.Example.COM:8080/x?y", "shop.example.com"},
    {"https://[::1]:8443/", "[::1]"},
    {"/relative/only", ""},
    {"not an address", ""},
};

TEST(HostOf, IsLowerCaseWhateverTheAddressSpells) {
  for (const HostCase& c : kHosts) EXPECT_EQ(host_of(c.url), c.host) << c.url;
}

}  // namespace
}  // namespace zelto::http
