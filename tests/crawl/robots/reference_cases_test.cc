// The cases where Google's open-source robots.txt parser reads a file in a
// way of its own: a rule with its colon left out, index.html standing for
// its folder, an Allow of a non-ASCII path against "Disallow: /", and an
// agent name of two words. Each row gives this matcher's verdict and, for
// the record, the reference parser's; docs/crawler.md says why they part.
#include <gtest/gtest.h>

#include "crawl/robots/reader.h"
#include "crawl/robots/robots.h"

namespace zelto::robots {
namespace {

TEST(ReferenceCases, VerdictsBesideTheReferenceParsers) {
  struct Row {
    const char* what;
    const char* file;
    const char* agent;
    const char* path;
    bool allowed;    // this matcher
    bool reference;  // Google's parser
  } rows[] = {
      // A line without a colon is no field:value line: skipped, so the
      // disallow is not read. The reference parser takes the blank as the
      // colon when the line has exactly two words.
      {"a disallow without its colon", "User-agent: *\nDisallow /private\n", "FooBot", "/private/x",
       true, false},
      {"a user-agent without its colon", "User-agent FooBot\nDisallow: /x\n", "FooBot", "/x", true,
       false},
      {"three words without a colon are nothing to either", "User-agent: *\nDisallow /a /b\n",
       "FooBot", "/a", true, true},
      {"the colon after a blank is still read", "User-agent: *\nDisallow : /private\n", "FooBot",
       "/private/x", false, false},
      // index.html is a page of its own: an Allow of it says nothing of the
      // folder. The reference parser also lets the folder's own address
      // through.
      {"Allow of index.html, the folder", "User-agent: *\nDisallow: /\nAllow: /dir/index.html\n",
       "FooBot", "/dir/", false, true},
      {"Allow of index.html, the page", "User-agent: *\nDisallow: /\nAllow: /dir/index.html\n",
       "FooBot", "/dir/index.html", true, true},
      {"Allow of index.htm, below the folder",
       "User-agent: *\nDisallow: /\nAllow: /dir/index.htm\n", "FooBot", "/dir/other", false, false},
      // A path and a rule compare in one percent-encoding: the raw
      // character and its escapes are the same address. The reference
      // parser encodes the rule but takes the address as sent, so a raw
      // character in the address meets no rule.
      {"Allow of a raw non-ASCII path, the address escaped",
       "User-agent: FooBot\nDisallow: /\nAllow: /foo/bar/\xE3\x83\x84\n", "FooBot",
       "/foo/bar/%E3%83%84", true, true},
      {"Allow of a raw non-ASCII path, the address raw",
       "User-agent: FooBot\nDisallow: /\nAllow: /foo/bar/\xE3\x83\x84\n", "FooBot",
       "/foo/bar/\xE3\x83\x84", true, false},
      {"Allow of an escaped non-ASCII path, the address raw",
       "User-agent: FooBot\nDisallow: /\nAllow: /foo/bar/%E3%83%84\n", "FooBot",
       "/foo/bar/\xE3\x83\x84", true, false},
      {"Allow of escaped unreserved letters, the letters",
       "User-agent: FooBot\nDisallow: /\nAllow: /foo/bar/%62%61%7A\n", "FooBot", "/foo/bar/baz",
       true, false},
      // A user-agent value of two words names its first: both read
      // "Foo Bar" in the file as the group of foo. Asked for the agent
      // "Foo Bar", this matcher reduces it to its product token (the crawl
      // asks with whole user-agent texts); the reference parser takes it as
      // no valid token and falls back to "*".
      {"two words in the file, asked as the first",
       "User-agent: *\nDisallow: /\nUser-Agent: Foo Bar\nAllow: /x/\nDisallow: /\n", "Foo", "/x/y",
       true, true},
      {"two words in the file, asked as both",
       "User-agent: *\nDisallow: /\nUser-Agent: Foo Bar\nAllow: /x/\nDisallow: /\n", "Foo Bar",
       "/x/y", true, false},
  };
  for (const auto& r : rows) {
    Robots robots(r.file);
    EXPECT_EQ(robots.allowed("http://foo.bar" + std::string(r.path), r.agent), r.allowed)
        << r.what << " (the reference parser: " << (r.reference ? "allowed" : "disallowed") << ")";
  }
}

// The line reader tells a rule with its colon left out from other text, so
// the robots.txt lint can name it.
TEST(ReferenceCases, ARuleWithoutItsColonIsNamed) {
  struct Row {
    const char* line;
    const char* field;  // "" = not such a line
    const char* value;
  } rows[] = {
      {"Disallow /private", "disallow", "/private"},
      {"  ALLOW\t/x # kept", "allow", "/x"},
      {"User-agent FooBot", "user-agent", "FooBot"},
      // The address's own colon makes it a field:value line ("sitemap https").
      {"Sitemap https://s.test/m.xml", "", ""},
      {"Disallow /a /b", "", ""},
      {"Disalow /x", "", ""},
      {"Disallow: /x", "", ""},
      {"Disallow", "", ""},
      {"# Disallow /x", "", ""},
  };
  for (const auto& r : rows) {
    auto c = colonless(r.line);
    if (std::string(r.field).empty()) {
      EXPECT_FALSE(c) << r.line;
      continue;
    }
    ASSERT_TRUE(c) << r.line;
    EXPECT_EQ(c->field, r.field) << r.line;
    EXPECT_EQ(c->value, r.value) << r.line;
  }
}

}  // namespace
}  // namespace zelto::robots
