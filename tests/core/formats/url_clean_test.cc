// Addresses without their campaign tags, compared the way cited pages are.
#include <gtest/gtest.h>

#include "core/url_clean.h"

namespace zelto {
namespace {

TEST(CleanUrl, DropsOnlyTheCampaignTagsAndRewritesTheRestInFormEncoding) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"https://e.com/a?utm_source=x&q=1", "https://e.com/a?q=1"},
      {"https://e.com/a?UTM_Medium=x&Utm_campaign=y", "https://e.com/a"},
      {"https://e.com/a?q=a b&r=%2F&utm_x=1#Top", "https://e.com/a?q=a+b&r=%2F#Top"},
      {"https://e.com/a?b&utm_source=x&a=", "https://e.com/a?b=&a="},  // blank values kept
      {"https://e.com/a?z=1&y=2&z=3", "https://e.com/a?z=1&y=2&z=3"},  // order and repeats kept
      {"https://e.com/a?q=%7e+x", "https://e.com/a?q=~+x"},
      {"https://e.com/a?utmost=1", "https://e.com/a?utmost=1"},          // not a campaign tag
      {"HTTPS://E.com/A%20b?utm_source=1", "https://E.com/A%20b"},       // scheme only lowered
      {" \t https://e.com/a\tb?q=1\n&UTM_x=2", "https://e.com/ab?q=1"},  // as the splitter reads it
      {"e.com/a?utm_source=x&k=v", "e.com/a?k=v"},                       // no scheme: all path
      {"mailto:x@e.com?subject=a;b", "mailto:x@e.com?subject=a%3Bb"},    // ";" is no separator
      {"https://e.com/a?q=%FF", "https://e.com/a?q=%EF%BF%BD"},          // invalid escape
      {"https://e.com/a?k=a/b+c", "https://e.com/a?k=a%2Fb+c"},
      {"https://e.com/a?#", "https://e.com/a"},
      {"https://e.com/a#frag?utm_source=1", "https://e.com/a#frag?utm_source=1"},
      {"https://e.com/?&&q=1", "https://e.com/?q=1"},
      {"", ""},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(clean_url(k.in), k.out) << k.in;
    EXPECT_EQ(clean_url(clean_url(k.in)), k.out) << "cleaning again changes " << k.in;
  }
}

}  // namespace
}  // namespace zelto
