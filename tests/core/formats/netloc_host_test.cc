// The host of a network location and of an address as the standard split
// reads them: user information, ports and IPv6 brackets.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/url_split.h"

namespace zelto {
namespace {

TEST(NetlocHost, DropsUserInformationPortAndBrackets) {
  struct Case {
    const char* netloc;
    const char* host;
  };
  const Case cases[] = {
      {"", ""},
      {"Shop.Test", "Shop.Test"},  // case as written
      {"Shop.Test:8080", "Shop.Test"},
      {"host:", "host"},
      {":80", ""},
      {"u:p@Shop.Test:8080", "Shop.Test"},
      {"a@b@host:1", "host"},  // the last "@" ends the user information
      {"[::1]:80", "::1"},
      {"u@[2001:DB8::1]", "2001:DB8::1"},
      {"[::1", "::1"},  // no closing bracket: all after "["
      {"b\xc3\xbc"
       "cher.test:443",
       "b\xc3\xbc"
       "cher.test"},
  };
  for (const Case& c : cases) EXPECT_EQ(netloc_host(c.netloc), c.host) << c.netloc;
}

TEST(UrlSplitHost, LowerCaseHostOfTheStandardSplit) {
  struct Case {
    const char* url;
    const char* host;
  };
  const Case cases[] = {
      {"https://User:Pw@Shop.Example:8443/a?b#c", "shop.example"},
      {"http://[2001:DB8::1]:8080/", "2001:db8::1"},
      {"HTTP://B\xc3\x9c"
       "CHER.test/",
       "b\xc3\x9c"
       "cher.test"},  // ASCII letters only
      {"//Host.Test/x", "host.test"},
      {" \t https://E.com\t/", "e.com"},  // as the split cleans it
      {"e.com/a", ""},                    // no "//": no network location
      {"mailto:x@e.com", ""},
      {"https://", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(url_split_host(c.url), c.host) << c.url;
  EXPECT_THROW(url_split_host("http://[::1/"), Error);
}

}  // namespace
}  // namespace zelto
