// A page map answers as a std::map keyed by address would, whether its
// pages are on its table, off it, or it has no table at all.
#include <gtest/gtest.h>

#include "crawl/stored_crawl/page_map.h"

namespace zelto::checks {
namespace {

// A shared page list of urls over a table of the same addresses.
std::shared_ptr<const PageList> list_of(std::set<std::string> urls) {
  // The set hands its addresses over sorted and without repeats, so the order in which a case
  // writes them does not matter. The table and the list are built from the same range and
  // therefore hold the same pages.
  auto table =
      std::make_shared<const AddressTable>(std::vector<std::string>(urls.begin(), urls.end()));
  return std::make_shared<const PageList>(PageList::of(table, urls.begin(), urls.end()));
}

using Plain = std::map<std::string, int>;

// Copies the entries out in iteration order, so comparing the result with a std::map's entries
// checks the order as well as the contents.
std::vector<std::pair<std::string, int>> listed(const PageMap<int>& m) {
  std::vector<std::pair<std::string, int>> out;
  for (const auto& [u, v] : m) out.emplace_back(u, v);
  return out;
}

// One change made to both maps. The value is left out for an erase, and any op other than '=' or
// '+' is run as an erase.
struct Step {
  char op;  // '=' set, '-' erase, '+' emplace
  std::string url;
  int value = 0;
};

struct Case {
  const char* name;
  std::vector<std::string> table;  // empty: a map without a table
  std::vector<Step> steps;
};

TEST(PageMap, AnswersAsAMapByAddressWould) {
  // The gaps matter: /a sorts before /b and /c sorts between /b and /d, so pages off this table
  // have to be merged in between its own.
  const std::vector<std::string> T = {"https://a.test/", "https://a.test/b", "https://a.test/d"};
  const std::vector<Case> cases = {
      {"table pages only", T, {{'=', "https://a.test/d", 4}, {'=', "https://a.test/", 1}}},
      {"no table", {}, {{'=', "https://a.test/z", 9}, {'=', "https://a.test/", 1}}},
      {"pages off the table sort between its pages",
       T,
       {{'=', "https://a.test/c", 3},
        {'=', "https://a.test/b", 2},
        {'=', "https://a.test/a", 0},
        {'=', "https://z.test/", 26},
        {'=', "https://a.test/d", 4}}},
      {"set twice keeps the later value",
       T,
       {{'=', "https://a.test/b", 2}, {'=', "https://a.test/b", 5}}},
      {"erased pages are gone, on and off the table",
       T,
       {{'=', "https://a.test/b", 2},
        {'=', "https://a.test/c", 3},
        {'-', "https://a.test/b"},
        {'-', "https://a.test/c"},
        {'-', "https://a.test/never"}}},
      {"emplace keeps the first value",
       T,
       {{'+', "https://a.test/b", 2},
        {'+', "https://a.test/b", 7},
        {'+', "https://x.test/", 8},
        {'+', "https://x.test/", 9}}},
      {"empty", T, {}},
  };
  for (const auto& c : cases) {
    auto pages = list_of({c.table.begin(), c.table.end()});
    // The case named "empty" has a table but no steps, while "no table" takes the default
    // constructor; the two are different states of the map.
    PageMap<int> m =
        c.table.empty() ? PageMap<int>() : PageMap<int>(std::make_shared<const PageTable>(pages));
    Plain want;
    for (const auto& s : c.steps) {
      if (s.op == '=') {
        m[s.url] = s.value;
        want[s.url] = s.value;
      } else if (s.op == '+') {
        // Unlike the assignment above, emplace must leave a present value alone: x.test is given
        // 8, then 9, and stays 8.
        m.emplace(s.url, s.value);
        want.emplace(s.url, s.value);
      } else {
        // One case erases an address that was never set, which must change nothing.
        m.erase(s.url);
        want.erase(s.url);
      }
    }
    EXPECT_EQ(listed(m), (std::vector<std::pair<std::string, int>>(want.begin(), want.end())))
        << c.name;
    EXPECT_EQ(m.size(), want.size()) << c.name;
    EXPECT_EQ(m.empty(), want.empty()) << c.name;
    // Every case is asked about all of these, so each one is also tested on addresses it does not
    // hold.
    for (const std::string u :
         {"https://a.test/", "https://a.test/a", "https://a.test/b", "https://a.test/c",
          "https://a.test/d", "https://z.test/", "https://x.test/", "https://a.test/never"}) {
      auto w = want.find(u);
      EXPECT_EQ(m.count(u), want.count(u)) << c.name << " " << u;
      auto it = m.find(u);
      // An ASSERT, because the lines below dereference both iterators once w is known to be valid.
      ASSERT_EQ(it == m.end(), w == want.end()) << c.name << " " << u;
      if (w == want.end()) {
        EXPECT_THROW(m.at(u), std::out_of_range) << c.name << " " << u;
        // w is the end iterator here and must not be read further down.
        continue;
      }
      EXPECT_EQ(it->first, u) << c.name;
      EXPECT_EQ(it->second, w->second) << c.name;
      EXPECT_EQ(m.at(u), w->second) << c.name;
      // Iterating on from a found page goes on in URL order.
      std::vector<std::string> rest, want_rest;
      for (; it != m.end(); ++it) rest.push_back(std::string(it->first));
      for (; w != want.end(); ++w) want_rest.push_back(w->first);
      EXPECT_EQ(rest, want_rest) << c.name << " from " << u;
    }
  }
}

TEST(PageMap, AMapOfFlagsKeepsPlainValues) {
  auto pages = list_of({"https://a.test/1", "https://a.test/2"});
  PageMap<bool> m(std::make_shared<const PageTable>(pages));
  m["https://a.test/2"] = true;
  // A stored false is still an entry: at() returns it instead of throwing, and the size counts it.
  m["https://a.test/1"] = false;
  EXPECT_TRUE(m.at("https://a.test/2"));
  EXPECT_FALSE(m.at("https://a.test/1"));
  EXPECT_EQ(m.size(), 2u);
}

// A table's places are the list's own, whether the list holds part of its
// address table or pages the table does not hold.
TEST(PageTable, NumbersTheListsPagesNotTheAddressTables) {
  auto table = std::make_shared<const AddressTable>(std::vector<std::string>{
      "https://a.test/", "https://a.test/b", "https://a.test/c", "https://a.test/d"});
  // These two are at 1 and 3 in the address table but must be numbered 0 and 1 here.
  const std::vector<std::string> part = {"https://a.test/b", "https://a.test/d"};
  const std::vector<std::string> mixed = {"https://a.test/", "https://a.test/bb",
                                          "https://a.test/d", "https://z.test/"};
  for (const auto& urls : {part, mixed}) {
    PageTable t(std::make_shared<const PageList>(PageList::of(table, urls.begin(), urls.end())));
    ASSERT_EQ(t.size(), urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i) {
      EXPECT_EQ(t.url(i), urls[i]);
      EXPECT_EQ(t.position(urls[i]), i);
    }
    // The address /c is in the address table but in neither list, so it must count as absent.
    // Absent is reported as the size: 2 for the first list, 4 for the second.
    for (const char* absent : {"https://a.test/c", "https://a.test/e", ""})
      EXPECT_EQ(t.position(absent), t.size()) << absent;
  }
  // With an empty list the size is 0, so the absent answer is 0 as well.
  EXPECT_EQ(PageTable(std::make_shared<const PageList>()).position("https://a.test/"), 0u);
}

}  // namespace
}  // namespace zelto::checks
