// Address-group keys from page addresses alone.
#include <gtest/gtest.h>

#include <map>

#include "core/errors.h"
#include "crawl/templates/templates.h"

namespace zelto::templates {
namespace {

// Runs address_groups on bare paths and returns the keys by path, which keeps the tests short. The
// result is a map, so it says nothing about output order or repeats; the test below calls
// address_groups directly for those.
std::map<std::string, std::string> groups(const std::vector<std::string>& paths,
                                          double share = 0.05, std::size_t parents = 5) {
  std::vector<std::string> urls;
  for (const auto& p : paths) urls.push_back("https://e.com" + p);
  std::map<std::string, std::string> out;
  for (const auto& [u, k] : address_groups(urls, share, parents)) out[u.substr(13)] = k;
  return out;
}

TEST(AddressGroups, EmptyRepeatsAndOrder) {
  EXPECT_TRUE(address_groups({}).empty());
  // Three addresses go in and two pairs come out, in order of first appearance: b stays ahead of a
  // although it sorts after it.
  auto r = address_groups({"https://e.com/b", "https://e.com/a", "https://e.com/b"});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].first, "https://e.com/b");
  EXPECT_EQ(r[1].first, "https://e.com/a");
}

TEST(AddressGroups, RootQueriesSlashesAndCase) {
  // The first path is empty, which gives an address with no slash after the host; it must share
  // the root's key. Queries and fragments do not count, letter case is folded, and doubled or
  // trailing slashes add no segment.
  auto g = groups({"", "/", "/?x=1", "/#top", "/Blog/A/", "/blog//b", "/blog/c"});
  EXPECT_EQ(g[""], "/");
  EXPECT_EQ(g["/"], "/");
  EXPECT_EQ(g["/?x=1"], "/");
  EXPECT_EQ(g["/#top"], "/");
  EXPECT_EQ(g["/Blog/A/"], "/blog/*");
  EXPECT_EQ(g["/blog//b"], "/blog/*");
}

TEST(AddressGroups, FirstSegmentsStayOnlyWhenFew) {
  // Three first segments with two pages each are all kept. A fourth turns every one of them into a
  // star in the next list.
  auto three = groups({"/blog/a", "/blog/b", "/shop/a", "/shop/b", "/help/a", "/help/b"});
  EXPECT_EQ(three["/blog/a"], "/blog/*");
  EXPECT_EQ(three["/help/b"], "/help/*");
  auto four = groups(
      {"/blog/a", "/blog/b", "/shop/a", "/shop/b", "/help/a", "/help/b", "/news/a", "/news/b"});
  EXPECT_EQ(four["/blog/a"], "/*/a");  // a and b recur under four parents, few values
  // Being few is not enough: /solo holds a single page and is starred, while /blog with two pages
  // stays.
  auto lone = groups({"/blog/a", "/blog/b", "/solo/x"});
  EXPECT_EQ(lone["/solo/x"], "/*/*");
  EXPECT_EQ(lone["/blog/a"], "/blog/*");
}

TEST(AddressGroups, PageNumbers) {
  // Three different values stand below /blog here (page, 2020 and x), and page is kept. The longer
  // list further down adds page2 as a fourth, and page becomes a star.
  auto g = groups({"/blog/page/2", "/blog/page/3", "/blog/2020", "/blog/x"});
  EXPECT_EQ(g["/blog/page/2"], "/blog/page/{n}");
  EXPECT_EQ(g["/blog/page/3"], "/blog/page/{n}");
  EXPECT_EQ(g["/blog/2020"], "/blog/*");  // digits alone are never kept
  // "page" not kept (too many values beside it) still makes a page number.
  auto many = groups({"/blog/page/2", "/blog/page/3", "/blog/2020", "/blog/page2", "/blog/x"});
  // The {n} depends on the word page in the address itself, not on that word surviving in the key.
  // In page2 the digits are no segment of their own, so it gets a plain star.
  EXPECT_EQ(many["/blog/page/2"], "/blog/*/{n}");
  EXPECT_EQ(many["/blog/page2"], "/blog/*");
}

TEST(AddressGroups, AWordUnderManyParentsStays) {
  // Makes 100 items with one child page each. The first few share the child name reviews, and the
  // others get a name of their own such as spec50, so reviews is the only child name that recurs.
  auto build = [](int parents) {
    std::vector<std::string> p;
    for (int i = 0; i < 100; ++i) {
      std::string item = "/shop/item" + std::to_string(i);
      p.push_back(item + (i < parents ? "/reviews" : "/spec" + std::to_string(i)));
    }
    return p;
  };
  // Six parents is above the helper's default of 5 and four is below it. Out of 100 pages they are
  // also 0.06 and 0.04, on either side of the default 0.05, so this test does not tell the two
  // limits apart.
  auto six = groups(build(6));
  EXPECT_EQ(six["/shop/item0/reviews"], "/shop/*/reviews");
  EXPECT_EQ(six["/shop/item50/spec50"], "/shop/*/*");
  auto four = groups(build(4));
  EXPECT_EQ(four["/shop/item0/reviews"], "/shop/*/*");
}

TEST(AddressGroups, OneTokenPerSegment) {
  auto g = groups({"/a/b", "/a/b/c", "/a/b/c/d"});
  // Counts slashes instead of comparing text, so the check holds whichever segments are starred:
  // four segments in, four tokens out.
  EXPECT_EQ(std::count(g["/a/b/c/d"].begin(), g["/a/b/c/d"].end(), '/'), 4);
  EXPECT_EQ(std::count(g["/a/b"].begin(), g["/a/b"].end(), '/'), 2);
}

TEST(AddressGroups, AnAddressTheSplitterRefusesFailsTheCall) {
  // The bracket of the host is never closed. The good address beside it does not rescue the call:
  // no partial result is returned.
  EXPECT_THROW(address_groups({"https://e.com/a", "http://[::1/x"}), Error);
}

// The readable names of the groups keyed by their skeleton, as the ticket
// files and the window read them: what every page shares, never a place
// one of them is not in, never a name another group holds.
TEST(GroupLabels, WhatEveryPageSharesAndNeverTwiceTheSame) {
  using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;
  auto urls = [](std::initializer_list<const char*> paths) {
    std::vector<std::string> out;
    for (const char* p : paths) out.push_back(std::string("https://e.com") + p);
    return out;
  };
  struct Case {
    const char* why;
    Groups groups;
    std::map<std::string, std::string> labels;
    // Names to avoid besides those given out in the same call. In the last case both /events/… and
    // /events/… (/events/a) are taken, so the label falls through to the numbered /events/… (2).
    std::vector<std::string> taken = {};  // the names other groups hold already
  } cases[] = {
      {"the folder all the pages are in, not the example's",
       {{"t-1", urls({"/calendar/2027/01/", "/calendar/2027/02/", "/calendar/2028/01/"})}},
       {{"t-1", "/calendar/…"}}},
      {"the places of a group one folder does not hold, the one holding most first",
       {{"t-1",
         urls({"/about/", "/calendar/2027/01/", "/calendar/2027/02/", "/calendar/2028/01/"})},
        {"t-2", urls({"/gone/a", "/gone/b", "/gone/c/d", "/broken/x"})}},
       {{"t-1", "/calendar/…, /about"}, {"t-2", "/gone/…, /broken/…"}}},
      {"the depth all pages have when no folder holds them",
       {{"t-1", urls({"/a/x", "/b/y", "/c/z"})}},
       {{"t-1", "/*/*"}}},
      {"past three places, the depth all pages reach",
       {{"t-1", urls({"/a/x", "/b/y/z", "/c/z", "/d/w/v"})},
        {"t-2", urls({"/a", "/b/y/z", "/c/z", "/d/w/v"})}},
       {{"t-1", "/*/…"}, {"t-2", "/…"}}},
      {"a second group of that depth takes the places all its pages are in",
       {{"t-small", urls({"/blog/x", "/news/y"})}, {"t-big", urls({"/a/x", "/b/y", "/c/z"})}},
       {{"t-big", "/*/*"}, {"t-small", "/*/* (/blog/…, /news/…)"}}},
      {"never one page's folder for a group whose pages are in too many places",
       {{"t-small", urls({"/blog/x", "/news/y", "/cart/z", "/shop/w"})},
        {"t-big", urls({"/a/x", "/b/y", "/c/z", "/d/w", "/e/v"})}},
       {{"t-big", "/*/*"}, {"t-small", "/*/* (2)"}}},
      {"an address group's pattern is taken already",
       {{"/*/*", urls({"/p/1", "/q/2"})}, {"t-1", urls({"/shop/a", "/shop/b"})}},
       {{"t-1", "/shop/…"}}},
      {"an address group's pattern is taken, the same depth",
       {{"/*/*", urls({"/p/1", "/q/2", "/r/3"})}, {"t-1", urls({"/a/x", "/b/y"})}},
       {{"t-1", "/*/* (/a/…, /b/…)"}}},
      {"one page: its own folder",
       {{"t-1", urls({"/"})}, {"t-2", urls({"/about/"})}},
       {{"t-1", "/"}, {"t-2", "/about"}}},
      {"two one-page groups of one folder: the second by its page's path",
       {{"t-1", urls({"/a11y/forms"})}, {"t-2", urls({"/a11y/images/"})}},
       {{"t-1", "/a11y/…"}, {"t-2", "/a11y/… (/a11y/images)"}}},
      {"a third group of that folder and that path is numbered",
       {{"t-1", urls({"/a11y/x"})}, {"t-2", urls({"/a11y/y"})}, {"t-3", urls({"/a11y/y/"})}},
       {{"t-1", "/a11y/…"}, {"t-2", "/a11y/… (/a11y/y)"}, {"t-3", "/a11y/… (2)"}}},
      {"the pages whose body did not parse are named by their pages too",
       {{"t-1", urls({"/a/x", "/b/y"})}, {"unparsed", urls({"/c/", "/c/?utm=x"})}},
       {{"t-1", "/*/*"}, {"unparsed", "/*"}}},
      {"a template word or an address group keeps its name",
       {{"single-post", urls({"/blog/a", "/blog/b"})}, {"/blog/*", urls({"/blog/c"})}},
       {}},
      {"a path is quoted as the site writes it, its letter case kept",
       {{"t-1", urls({"/Registry.html"})},
        {"t-2", urls({"/Docs/API/a", "/Docs/API/b"})},
        {"t-3", urls({"/Docs/x/y"})},
        {"t-4", urls({"/Docs/z/w"})}},
       {{"t-1", "/Registry.html"},
        {"t-2", "/Docs/API/…"},
        {"t-3", "/Docs/x/…"},
        {"t-4", "/Docs/z/…"}}},
      {"a name the page groups hold already is not given again",
       {{"t-9", urls({"/events/a/", "/events/b/"})}},
       {{"t-9", "/events/… (2)"}},
       {"/events/…", "/events/… (/events/a)"}},
  };
  // The whole map is compared, so a group that keeps its own key must be missing from the result,
  // not mapped to itself; the single-post case expects an empty map.
  for (const Case& c : cases) EXPECT_EQ(group_labels(c.groups, c.taken), c.labels) << c.why;
}

}  // namespace
}  // namespace zelto::templates
