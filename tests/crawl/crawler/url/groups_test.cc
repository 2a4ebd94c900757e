// Address groups and growth keys, flags and patterns.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/regex.h"
#include "crawl/crawler/address/groups.h"
#include "crawl/crawler/address/url.h"
#include "crawl/crawler/driver/growth.h"

namespace zelto::crawl {
namespace {

TEST(AddressGroup, GivesThePathShape) {
  struct {
    const char* path;
    const char* group;
  } cases[] = {
      {"", "/"},
      {"/", "/"},
      {"/?q=1", "/?"},
      {"/a?", "/*"},  // a "?" with nothing after it is no query
      {"/about", "/*"},
      {"/about/", "/*/"},
      {"/about?x=1", "/*?"},
      {"/2024", "/{n}"},
      {"/page", "/*"},
      {"/page/2", "/page/{n}"},
      {"/blog/my-post", "/blog/*"},
      {"/blog/my-post/", "/blog/*/"},
      {"/blog/page/3", "/blog/page/{n}"},
      {"/blog/Page/3", "/blog/*/{n}"},
      {"/2024/05/slug", "/{n}/{n}/*"},
      {"/shop/item?id=7", "/shop/*?"},
      {"/shop/12345", "/shop/{n}"},
      {"/shop/abc123", "/shop/*"},
      {"/Products/Shoes/red", "/Products/*/*"},
      {"//a///b", "/a/*"},
      {"/a/b/?x", "/a/*/?"},
      {"/blog/p#top", "/blog/*"},
      {"/x/%31", "/x/*"},
      {"/x/\u0661\u0662", "/x/{n}"},  // Arabic-Indic digits
      {"/x/\u00B2", "/x/{n}"},        // superscript two: a digit
      {"/x/1.5", "/x/*"},
  };
  // The path is glued to a full host, so "//a///b" is read as a path with empty segments and not
  // as a protocol-relative address.
  for (const auto& c : cases)
    EXPECT_EQ(address_group(std::string("https://e.com") + c.path), c.group) << c.path;
}

TEST(AddressGroup, IgnoresHostSchemePortFragmentAndQueryValues) {
  EXPECT_EQ(address_group("http://a.example:8080/blog/x?a=1#f"),
            address_group("https://b.example/blog/y?b=2"));
  // Letter case in a kept first segment separates groups, since paths are case-sensitive.
  EXPECT_NE(address_group("http://e.com/Blog/x"), address_group("http://e.com/blog/x"));
  EXPECT_EQ(address_group(""), "/");
  // An address that cannot be split raises an error, unlike the empty address above, which falls
  // into the root group.
  EXPECT_THROW(address_group("http://[::1/x"), UrlError);
}

TEST(GrowKey, KeepsFoldersAndExtensionOfFiles) {
  struct {
    const char* path;
    const char* key;
  } cases[] = {
      {"/", "/*"},
      {"", "/*"},
      {"/favicon.ico", "/*.ico"},
      {"/js/app.js", "/js/*.js"},
      {"/cdn/core/lib.js", "/cdn/*.js"},
      {"/static/js/app.3f2a.js", "/static/js/*.js"},
      {"/_next/static/chunks/main.js", "/_next/static/*.js"},
      {"/Assets/img/logo.svg", "/Assets/img/*.svg"},
      {"/wp-content/uploads/2024/05/photo.JPG", "/wp-content/uploads/*.jpg"},
      {"/en/docs/guide.pdf", "/en/docs/*.pdf"},
      {"/docs/next/guide.PDF", "/docs/*.pdf"},
      {"/de/shop/media/a/b.webp", "/de/shop/*.webp"},
      {"/fonts/x.woff2", "/fonts/*.woff2"},
      {"/archive.tar.gz", "/*.gz"},
      {"/a/b/file.backup", "/a/b/*"},
      {"/x/name.c", "/x/*"},
      {"/api/data", "/api/*"},
      {"/img/", "/*"},
      {"/css/site.min.css?v=3", "/css/*.css"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(grow_key(std::string("https://e.com") + c.path, "resource"), c.key) << c.path;
  // With kind "html" the key has the form of an address group, so the query shows as a final "?";
  // the resource row for "site.min.css?v=3" loses it.
  EXPECT_EQ(grow_key("https://e.com/blog/x?y=1", "html"), "/blog/*?");
}

// The rows pin each limit from both sides where they can: three parameters flag and two do not,
// depth 10 flags and 9 does not, 301 characters flag and 300 do not. Empty pieces between
// ampersands are not counted as parameters. A repeat means the same whole segment three times,
// compared with case and not necessarily side by side.
TEST(GrowFlags, FindsTraps) {
  using Flags = std::set<std::string>;
  const Flags none;
  struct {
    std::string url;
    long long depth;
    // False stands for a resource. The calendar, parameters and deep rows lose their flag then,
    // while session and repeating keep theirs.
    bool page;
    Flags flags;
  } cases[] = {
      {"https://e.com/e?date=2024-05-01", 1, true, {"calendar"}},
      {"https://e.com/e?Date=2024-05-01", 1, true, {"calendar"}},
      {"https://e.com/e?date=2024-05-01", 1, false, none},
      {"https://e.com/news/2024/05/", 1, true, {"calendar"}},
      {"https://e.com/news/2024-05", 1, true, {"calendar"}},
      {"https://e.com/news/2024/13/", 1, true, none},
      {"https://e.com/news/1999-1", 1, true, {"calendar"}},
      {"https://e.com/x;jsessionid=ABC", 1, true, {"session"}},
      {"https://e.com/x?PHPSESSID=1", 1, false, {"session"}},
      {"https://e.com/a/b/a/c/a", 1, true, {"repeating"}},
      {"https://e.com/a/b/a/c/a", 1, false, {"repeating"}},
      {"https://e.com/a/ab/a", 1, true, none},
      {"https://e.com/A/a/a", 1, true, none},
      {"https://e.com/e.com/e.com", 1, true, {"repeating"}},  // the host counts as a segment
      {"https://e.com/x?next=/a/a/a", 1, true, {"repeating"}},
      {"https://e.com/x?a=1&b=2&c=3", 1, true, {"parameters"}},
      {"https://e.com/x?a&b&c", 1, true, {"parameters"}},
      {"https://e.com/x?a=1&b=2", 1, true, none},
      {"https://e.com/x?a=1&&b=2&", 1, true, none},
      {"https://e.com/x?a=1&b=2&c=3", 1, false, none},
      {"https://e.com/x", 10, true, {"deep"}},
      {"https://e.com/x", 9, true, none},
      {"https://e.com/x", 10, false, none},
      {"https://e.com/" + std::string(286, 'x'), 1, true, none},      // 300 characters
      {"https://e.com/" + std::string(287, 'x'), 1, true, {"long"}},  // 301 characters
  };
  for (const auto& c : cases)
    EXPECT_EQ(grow_flags(c.url, c.depth, c.page), c.flags) << c.url << " page " << c.page;
  EXPECT_THROW(grow_flags("http://[::1/x", 1, true), UrlError);
}

TEST(GrowFlags, ALongRepeatingAddressGivesUpInsteadOfStalling) {
  std::string hostile = "https://e.com";
  // No two segments are equal, so a search for a repeat fails from every starting segment, which
  // is the costly case for a backtracking pattern.
  for (int i = 0; i < 2000; ++i) hostile += "/s" + std::to_string(i);
  // Comparing the whole set also shows that no "repeating" flag and no error comes out of the
  // search.
  EXPECT_EQ(grow_flags(hostile, 1, true), std::set<std::string>{"long"});
}

// Every pattern compiles and matches the address it was made for.
TEST(GrowPattern, MatchesTheAddressesOfItsKey) {
  using Flags = std::set<std::string>;
  struct {
    const char* key;
    const char* kind;
    // Flags can replace the key's pattern altogether: "repeating" wins over "session", and
    // "session" over "calendar". With "parameters" an html pattern must end in a query, while
    // "deep" and "long" leave it unchanged.
    Flags flags;
    const char* pattern;
    const char* example;
  } cases[] = {
      {"/blog/*", "html", {}, R"(^https?://[^/]+/blog/[^/]+(?:[?#]|$))", "https://e.com/blog/x"},
      {"/blog/*?", "html", {}, R"(^https?://[^/]+/blog/[^/]+\?)", "https://e.com/blog/x?p=1"},
      {"/blog/*/?", "html", {}, R"(^https?://[^/]+/blog/[^/]+/\?)", "http://e.com/blog/x/?p"},
      {"/blog/page/{n}",
       "html",
       {"parameters"},
       R"(^https?://[^/]+/blog/page/\d+\?)",
       "https://e.com/blog/page/3?a&b&c"},
      {"/blog/page/{n}",
       "html",
       {"deep", "long"},
       R"(^https?://[^/]+/blog/page/\d+(?:[?#]|$))",
       "https://e.com/blog/page/3"},
      {"/", "html", {}, R"(^https?://[^/]+/(?:[?#]|$))", "https://e.com/"},
      {"/?", "html", {}, R"(^https?://[^/]+/\?)", "https://e.com/?q=1"},
      {"/{n}/{n}/*",
       "html",
       {},
       R"(^https?://[^/]+/\d+/\d+/[^/]+(?:[?#]|$))",
       "https://e.com/2024/05/slug"},
      {"/wp-content/*",
       "html",
       {},
       R"(^https?://[^/]+/wp\-content/[^/]+(?:[?#]|$))",
       "https://e.com/wp-content/x"},
      {"/wp-content/uploads/*.jpg",
       "resource",
       {},
       R"(^https?://[^/]+/wp\-content/uploads/.*\.jpg(?:\?|$))",
       "https://e.com/wp-content/uploads/2024/05/photo.jpg"},
      {"/static/*", "resource", {}, R"(^https?://[^/]+/static/)", "https://e.com/static/app"},
      {"/*", "resource", {}, R"(^https?://[^/]+/)", "https://e.com/site"},
      {"/*.ico",
       "resource",
       {"parameters"},
       R"(^https?://[^/]+/.*\.ico(?:\?|$))",
       "https://e.com/favicon.ico"},
      {"/a/*",
       "html",
       {"repeating", "session"},
       R"((/[^/?#]+)(?=[/?#]|$)(?:[^?#]*?\1(?=[/?#]|$)){2})",
       "https://e.com/a/b/a/a"},
      {"/a/*",
       "resource",
       {"session", "calendar"},
       R"((?i)[?&;](?:sid|sessid|sessionid|session_id|phpsessid|jsessionid)=)",
       "https://e.com/a/x;jsessionid=1"},
  };
  for (const auto& c : cases) {
    std::string pattern = grow_pattern(c.key, c.kind, c.flags);
    EXPECT_EQ(pattern, c.pattern) << c.key;
    // The match may start anywhere in the address, which the unanchored repeating and session
    // patterns rely on. In "/a/b/a/a" the group takes "/a" and then finds it twice more.
    EXPECT_TRUE(Regex(pattern).test(c.example)) << pattern << " on " << c.example;
  }
}

// A key cannot tell a star that stood in the address from a wildcard. Reading it as a wildcard
// gives "a[^/]+b", which still matches a path such as "/a*b/x".
TEST(GrowPattern, AWildcardInAKeptFirstSegmentIsReadAsOne) {
  EXPECT_EQ(grow_pattern("/a*b/*", "html", {}), R"(^https?://[^/]+/a[^/]+b/[^/]+(?:[?#]|$))");
}

}  // namespace
}  // namespace zelto::crawl
