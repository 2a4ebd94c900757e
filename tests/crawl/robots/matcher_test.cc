// The matcher: RFC 9309 §2.2.2–§2.2.3 and §5 examples plus the group choice.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "crawl/robots/robots.h"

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
  Robots r("User-agent: *\nDisallow: /$\nDisallow: /q?x\n");
  EXPECT_FALSE(r.allowed("https://site.test", "bot"));  // no path is "/"
  EXPECT_FALSE(r.allowed("https://site.test#frag", "bot"));
  EXPECT_FALSE(r.allowed("https://site.test/q?x=1", "bot"));
  EXPECT_FALSE(r.allowed("/q?x", "bot"));  // a bare path works too
  EXPECT_THROW(r.allowed("https://[::1/x", "bot"), zelto::ParseError);
  Robots all("", true);
  EXPECT_FALSE(all.allowed("https://site.test/robots.txt", "anybot"));
}

// Faults a hostile robots.txt or address once caused, each with the verdict
// RFC 9309 §2.2.2 gives (escapes of unreserved characters decoded, every
// other octet compared as it is) and its line-ending and byte order rules.
TEST(Matcher, EncodingAndLineFaults) {
  struct Case {
    const char* file;
    const char* path;
    bool blocked;
    const char* why;
  };
  const Case cases[] = {
      {"User-agent: *\nDisallow: /%2A\n", "/page", false, "an escaped star is no wildcard"},
      {"User-agent: *\nDisallow: /%2A\n", "/*", true, "an escaped star meets a raw star"},
      {"User-agent: *\nDisallow: /x%24\n", "/x", false, "an escaped dollar is no anchor"},
      {"User-agent: *\nDisallow: /x%24\n", "/x$", true, "an escaped dollar meets a raw one"},
      {"User-agent: *\nDisallow: /caf%E9\n", "/caf%FC", false,
       "escapes that are not UTF-8 stay distinct"},
      {"User-agent: *\nDisallow: /caf%E9\n", "/caf%e9", true, "hex case does not matter"},
      {"User-agent: *\nDisallow: /a/b\n", "/a%2Fb", false, "an escaped slash is not a slash"},
      {"User-agent: *\nDisallow: /a%2Fb\n", "/a/b", false, "nor the reverse"},
      {"User-agent: *\nDisallow: /a%2Fb\n", "/a%2fb", true, "an escaped slash meets itself"},
      {"User-agent: *\nDisallow: /s?q\n", "/s%3Fq", false, "an escaped ? is not a query"},
      {"User-agent: *\nDisallow: /a&b\n", "/a%26b", false, "an escaped & is not a separator"},
      {"User-agent: *\nDisallow: /%7Euser\n", "/~user", true, "unreserved escapes decode"},
      {"User-agent: *\nDisallow: /p?$\n", "/p?", true, "an empty query keeps its ?"},
      {"User-agent: *\nDisallow: /p$\n", "/p?", false, "so /p? is not /p"},
      {"User-agent: *\nDisallow: /$\n", "/?", false, "nor is /? the root"},
      {"User-agent: *\fDisallow: /ff\n", "/ff", false, "a form feed does not end a line"},
      {"User-agent: *\vDisallow: /vt\n", "/vt", false, "a vertical tab does not end a line"},
      {"User-agent: *\xC2\x85"
       "Disallow: /nel\n",
       "/nel", false, "U+0085 does not end a line"},
      {"User-agent: *\xE2\x80\xA8"
       "Disallow: /ls\n",
       "/ls", false, "U+2028 does not end a line"},
      {"User-agent: *\rDisallow: /cr\n", "/cr", true, "a lone CR ends a line"},
      {"\xEF\xBBUser-agent: *\nDisallow: /bom\n", "/bom", true,
       "a byte order mark cut short does not hide the first line"},
      {"\xEFUser-agent: *\nDisallow: /bom\n", "/bom", true, "nor does its first byte alone"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!allowed(Robots(c.file), c.path), c.blocked) << c.why << ": " << c.path;
}

// The examples of RFC 9309 §2.2.2: a path as written, and the octets it is
// matched as. A rule written either way blocks the address written either way.
TEST(Matcher, Rfc9309Section222Examples) {
  struct Case {
    const char* path;
    const char* encoded;
    const char* to_match;
  };
  const Case cases[] = {
      {"/foo/bar?baz=quz", "/foo/bar?baz=quz", "/foo/bar?baz=quz"},
      {"/foo/bar?baz=https%3A%2F%2Ffoo.bar", "/foo/bar?baz=https%3A%2F%2Ffoo.bar",
       "/foo/bar?baz=https%3A%2F%2Ffoo.bar"},
      {"/foo/bar/\xE3\x83\x84", "/foo/bar/%E3%83%84", "/foo/bar/%E3%83%84"},
      {"/foo/bar/%E3%83%84", "/foo/bar/%E3%83%84", "/foo/bar/%E3%83%84"},
      {"/foo/bar/%62%61%7A", "/foo/bar/%62%61%7A", "/foo/bar/baz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zelto::robots::canon(c.path), c.to_match) << c.path;
    EXPECT_EQ(zelto::robots::canon(c.encoded), c.to_match) << c.encoded;
    for (const char* rule : {c.path, c.encoded, c.to_match}) {
      Robots r(std::string("User-agent: *\nDisallow: ") + rule + "$\n");
      for (const char* url : {c.path, c.encoded, c.to_match})
        EXPECT_FALSE(allowed(r, url)) << rule << " should block " << url;
    }
  }
}
