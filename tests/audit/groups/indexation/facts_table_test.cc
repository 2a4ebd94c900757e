// The packed page facts read back as they were put: addresses in and out
// of the crawl's table, none against "", ids with large gaps, and only the
// asked parts filled.
#include "audit/groups/indexation/facts_table.h"

#include <gtest/gtest.h>

namespace zelto::checks::indexation {
namespace {

// Three addresses that full() partly uses: /p/1, /p/2 and the root are in this table, while the
// image, the cdn.test stylesheet and the b.test and c.test addresses are not.
std::shared_ptr<const AddressTable> table() {
  return std::make_shared<const AddressTable>(
      std::vector<std::string>{"https://a.test/", "https://a.test/p/1", "https://a.test/p/2"});
}

// Fills each part with at least one awkward value, so that a part dropped or shifted in packing
// shows up in expect_same.
Facts full() {
  Facts f;
  f.lang = "de";
  f.tagged = true;
  f.tree = true;
  f.next_linked = true;
  // The middle list is empty on purpose of position: its neighbours must not slide into it when
  // read back.
  f.res = {{{"https://a.test/img.png"}, {}, {"https://a.test/p/1", "https://cdn.test/s.css"}}};
  // A nullopt between two addresses has to keep its place and stay distinct from an empty string.
  f.next = {std::string("https://a.test/p/2"), std::nullopt, std::string("https://b.test/x")};
  f.prev = {std::nullopt};
  // The ids ascend and sit on both sides of 2^7 and 2^14, then jump by 4294950910 from 16384 to
  // 0xfffffffe and end at the 32-bit maximum.
  f.ids = {0, 1, 127, 128, 16383, 16384, 0xfffffffeu, 0xffffffffu};
  f.frags = {{true, "top-ü", ""}, {false, "x", "https://a.test/"}, {false, "", "https://c.test/#"}};
  f.forms = {{"https://a.test/search", "q"}, {"https://a.test/", ""}};
  return f;
}

void expect_same(const Facts& got, const Facts& want, const std::string& what) {
  EXPECT_EQ(got.lang, want.lang) << what;
  EXPECT_EQ(got.tagged, want.tagged) << what;
  EXPECT_EQ(got.tree, want.tree) << what;
  EXPECT_EQ(got.next_linked, want.next_linked) << what;
  EXPECT_EQ(got.res, want.res) << what;
  EXPECT_EQ(got.next, want.next) << what;
  EXPECT_EQ(got.prev, want.prev) << what;
  EXPECT_EQ(got.ids, want.ids) << what;
  // The sizes are asserted first because the loop indexes got by want's length. A failed ASSERT
  // leaves this helper, not the test that called it.
  ASSERT_EQ(got.frags.size(), want.frags.size()) << what;
  for (std::size_t i = 0; i < want.frags.size(); ++i) {
    EXPECT_EQ(got.frags[i].bare, want.frags[i].bare) << what << " frag " << i;
    EXPECT_EQ(got.frags[i].fragment, want.frags[i].fragment) << what << " frag " << i;
    EXPECT_EQ(got.frags[i].target, want.frags[i].target) << what << " frag " << i;
  }
  EXPECT_EQ(got.forms, want.forms) << what;
}

TEST(FactsTable, PagesReadBackAsPut) {
  Facts raw_only;
  raw_only.lang = "fr";
  Facts empty_tree;
  empty_tree.tree = true;
  struct Case {
    const char* what;
    Facts facts;
  } cases[] = {
      {"every part, addresses in and out of the table", full()},
      {"a page read without a parsed document", raw_only},
      {"a parsed page with no lists", empty_tree},
      {"the same language again", raw_only},
  };
  // The second pass has a null table, so the same addresses must read back with no table to look
  // them up in.
  for (auto table_or_none : {table(), std::shared_ptr<const AddressTable>()}) {
    // One slot more than there are cases; the last is never put and must read as having no facts.
    FactsTable t(std::size(cases) + 1, table_or_none);
    for (std::size_t i = 0; i < std::size(cases); ++i) t.put(i, cases[i].facts);
    EXPECT_FALSE(t.get(std::size(cases))) << "a page never put has no facts";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      auto got = t.get(i);
      ASSERT_TRUE(got) << cases[i].what;
      expect_same(*got, cases[i].facts, cases[i].what);
      EXPECT_EQ(t.tree(i), cases[i].facts.tree) << cases[i].what;
      EXPECT_EQ(t.lang(i), cases[i].facts.lang) << cases[i].what;
    }
  }
}

// The misses lie close to held ids: 2 is in the gap after 1, 129 follows 128, and 0xfffffffd is
// one below a held id. Page 1 is never put, so it must deny even the ids that page 0 holds.
TEST(FactsTable, IdsAreFoundOnlyWhenHeld) {
  FactsTable t(2, table());
  t.put(0, full());
  struct Case {
    std::uint32_t id;
    bool held;
  } cases[] = {{0, true},           {1, true},           {2, false},
               {127, true},         {129, false},        {16384, true},
               {0xfffffffeu, true}, {0xffffffffu, true}, {0xfffffffdu, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(t.has_id(0, c.id), c.held) << c.id;
    EXPECT_FALSE(t.has_id(1, c.id)) << "a page without facts holds no id " << c.id;
  }
}

// The language and the three flags come back whatever parts are asked for; the lists are filled
// when their own part is named and are otherwise empty.
TEST(FactsTable, OnlyTheAskedPartsAreFilled) {
  FactsTable t(1, table());
  t.put(0, full());
  const Facts want = full();
  struct Case {
    unsigned parts;
    bool ids, frags, links, res, forms;
  } cases[] = {
      {kFlagsOnly, false, false, false, false, false}, {kIds, true, false, false, false, false},
      {kFrags, false, true, false, false, false},      {kLinks, false, false, true, false, false},
      {kRes, false, false, false, true, false},        {kForms, false, false, false, false, true},
  };
  for (const auto& c : cases) {
    auto got = t.get(0, c.parts);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->lang, "de") << c.parts;
    EXPECT_TRUE(got->tagged && got->tree && got->next_linked) << c.parts;
    EXPECT_EQ(got->ids.size(), c.ids ? want.ids.size() : 0) << c.parts;
    EXPECT_EQ(got->frags.size(), c.frags ? want.frags.size() : 0) << c.parts;
    EXPECT_EQ(got->next.size(), c.links ? want.next.size() : 0) << c.parts;
    EXPECT_EQ(got->prev.size(), c.links ? want.prev.size() : 0) << c.parts;
    // List 2 is checked because it holds two addresses in full(). List 1 is empty there, so its
    // size could not tell a filled part from an unfilled one.
    EXPECT_EQ(got->res[2].size(), c.res ? want.res[2].size() : 0) << c.parts;
    EXPECT_EQ(got->forms, c.forms ? want.forms : decltype(want.forms){}) << c.parts;
  }
}

// After clear the slot must answer like one that was never put, through each accessor: 127 was
// among its ids and "de" was its language before.
TEST(FactsTable, AClearedPageHasNoFacts) {
  FactsTable t(1, table());
  t.put(0, full());
  t.clear(0);
  EXPECT_FALSE(t.get(0));
  EXPECT_FALSE(t.tree(0));
  EXPECT_EQ(t.lang(0), "");
  EXPECT_FALSE(t.has_id(0, 127));
}

}  // namespace
}  // namespace zelto::checks::indexation
