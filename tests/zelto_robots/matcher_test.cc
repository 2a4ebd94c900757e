// The matcher: RFC 9309 §2.2.2–§2.2.3 and §5 examples plus the group choice.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "zelto_robots.h"

using zelto::robots::Robots;

namespace {

bool allowed(const Robots& r, const std::string& path, const std::string& agent = "bot") {
  return r.allowed("https://site.test" + path, agent);
}

}  // namespace

TEST(Matcher, LongestMatchAndTies) {
  struct Case {
    const char* path;
    const char* allow;
    const char* disallow;
    bool want;
  };
  const Case cases[] = {
      {"/page", "allow: /p", "disallow: /", true},
      {"/folder/page", "allow: /folder", "disallow: /folder", true},
      {"/page.htm", "allow: /page", "disallow: /*.htm", false},
      {"/page.php5", "allow: /page", "disallow: /*.ph", true},
      {"/", "allow: /$", "disallow: /", true},
      {"/page.htm", "allow: /$", "disallow: /", false},
      // Deliberate: a lone "*" counts 1, so "allow: /" ties with it and wins.
      {"/x", "allow: /", "disallow: *", true},
      // A rule weighs what its canonical form weighs, not what it spelled.
      {"/~foo", "allow: /%7Efo", "disallow: /~foo", false},
      {"/ツx", "allow: /ツ", "disallow: /%E3%83%84", true},
  };
  for (const auto& c : cases) {
    Robots r(std::string("User-agent: *\n") + c.allow + "\n" + c.disallow + "\n");
    EXPECT_EQ(allowed(r, c.path), c.want) << c.allow << " vs " << c.disallow << " on " << c.path;
  }
}

TEST(Matcher, Rfc9309Section5Example) {
  // The example file of RFC 9309 §5.1, with the agents it names.
  Robots r(
      "User-Agent: *\nDisallow: *.gif$\nDisallow: /example/\nAllow: /publications/\n\n"
      "User-Agent: foobot\nDisallow:/\nAllow:/example/page.html\nAllow:/example/allowed.gif\n\n"
      "User-Agent: barbot\nUser-Agent: bazbot\nDisallow: /example/page.html\n\n"
      "User-Agent: quxbot\n");
  EXPECT_TRUE(allowed(r, "/example/page.html", "foobot"));
  EXPECT_TRUE(allowed(r, "/example/allowed.gif", "foobot"));
  EXPECT_FALSE(allowed(r, "/other", "foobot"));
  EXPECT_FALSE(allowed(r, "/example/page.html", "barbot"));
  EXPECT_FALSE(allowed(r, "/example/page.html", "BazBot/1.0"));
  EXPECT_TRUE(allowed(r, "/x.gif", "barbot"));     // its own group replaces the * group
  EXPECT_TRUE(allowed(r, "/anything", "quxbot"));  // an empty group allows everything
  // Deliberate: "*.gif$" starts with "*" and so matches any path ending in .gif.
  EXPECT_FALSE(allowed(r, "/a/b.gif", "otherbot"));
  EXPECT_FALSE(allowed(r, "/example/x", "otherbot"));
  EXPECT_TRUE(allowed(r, "/publications/x", "otherbot"));
}

TEST(Matcher, GroupChoice) {
  Robots r("User-agent: *\nDisallow: /\n\nUser-agent: googlebot\nDisallow: /g\n");
  EXPECT_TRUE(allowed(r, "/a", "Googlebot-Image"));  // falls back to googlebot's group
  EXPECT_FALSE(allowed(r, "/g", "GOOGLEBOT/1.2"));
  EXPECT_FALSE(allowed(r, "/a", "*"));
  EXPECT_FALSE(allowed(r, "/a", ""));
  Robots none("User-agent: other\nDisallow: /\n");
  EXPECT_TRUE(allowed(none, "/a"));  // no group for the agent and no * group
  Robots empty_own("User-agent: *\nDisallow: /\nUser-agent: bot\n");
  EXPECT_TRUE(allowed(empty_own, "/a"));
}

TEST(Matcher, AddressForms) {
  Robots r("User-agent: *\nDisallow: /$\nDisallow: /q?x\nDisallow: /a%2fb\n");
  EXPECT_FALSE(r.allowed("https://site.test", "bot"));  // no path is "/"
  EXPECT_FALSE(r.allowed("https://site.test#frag", "bot"));
  EXPECT_FALSE(r.allowed("https://site.test/?", "bot"));  // a bare "?" is matched as "/"
  EXPECT_FALSE(r.allowed("https://site.test/q?x=1", "bot"));
  EXPECT_FALSE(r.allowed("https://site.test/a/b", "bot"));  // %2f in the rule is a slash
  EXPECT_FALSE(r.allowed("/q?x", "bot"));                   // a bare path works too
  EXPECT_THROW(r.allowed("https://[::1/x", "bot"), zelto::ParseError);
  Robots all("", true);
  EXPECT_FALSE(all.allowed("https://site.test/robots.txt", "anybot"));
}
