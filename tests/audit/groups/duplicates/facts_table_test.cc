// The compact forms the duplicate checks keep between the page pass and the
// site stage: the facts table (fields the crawl's records already hold not
// kept twice, texts and headings numbered once, shingles in blocks, parts
// let go), the key groups and the cut list of other addresses.
#include <gtest/gtest.h>

#include <map>

#include "audit/base/key_groups.h"
#include "audit/groups/duplicates/duplicates.h"
#include "audit/groups/duplicates/facts_table.h"
#include "audit/groups/duplicates/pages.h"
#include "core/text.h"
#include "crawl/stored_crawl/packed_set.h"
#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks::duplicates {
namespace {

// Three addresses in a table, each with the texts stored with its response.
struct Site {
  Site() {
    std::vector<std::string> urls = {"https://a.test/1", "https://a.test/2", "https://a.test/3"};
    auto table = std::make_shared<const AddressTable>(urls);
    stored[urls[0]] = {"One", "First page", "Head one"};
    stored[urls[1]] = {"Stored two", "", ""};  // the page's own title differs
    stored[urls[2]] = {"", "", "Head three"};
    pages = Pages(std::make_shared<const PageList>(PageList::of(table, urls.begin(), urls.end())));
  }
  // Reads the stored texts as the crawl context does, one page kept at a
  // time, so a field read back from the store never outlives the next read.
  StoredTexts reader() {
    return [this](const std::string& url) -> const PageTexts& {
      last = stored.at(url);
      return last;
    };
  }
  std::map<std::string, PageTexts> stored;
  PageTexts last;
  Pages pages;
};

TEST(FactsTable, FieldsReadBackWhereverTheyAreKept) {
  Site s;
  FactsTable F(&s.pages, s.reader());
  struct Case {
    const char* title;
    const char* description;
    const char* h1;
    const char* why;
  };
  const Case cases[] = {
      {"One", "First page", "Head one", "all three are the record's own"},
      {"Two", "", "", "the title differs from the record's, the others are empty"},
      {"One", "First page", "Head three", "texts of other pages, and the record's H1"},
  };
  for (std::size_t p = 0; p < 3; ++p) {
    Facts f;
    f.title = cases[p].title;
    f.description = cases[p].description;
    f.h1 = cases[p].h1;
    F.put(p, f);
  }
  for (std::size_t p = 0; p < 3; ++p) {
    EXPECT_EQ(F.title(p), cases[p].title) << cases[p].why;
    EXPECT_EQ(F.description(p), cases[p].description) << cases[p].why;
    EXPECT_EQ(F.h1(p), cases[p].h1) << cases[p].why;
  }
}

TEST(FactsTable, PagesOutsideTheTableKeepTheirOwn) {
  Pages pages = Pages::of({"https://b.test/x", "https://b.test/y"});
  FactsTable F(&pages);
  Facts f;
  f.title = "X";
  F.put(0, f);
  EXPECT_EQ(F.title(0), "X");
  EXPECT_EQ(pages.url(1), "https://b.test/y");
  EXPECT_EQ(pages.position(1), Pages::npos);
  EXPECT_THROW(F.need(1), std::out_of_range);
  try {
    F.need(1);
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "no value is kept for the page https://b.test/y");
  }
}

// Headings are kept lower-cased, in order, a heading of many pages once.
TEST(FactsTable, HeadingsNumberedOnce) {
  Pages pages = Pages::of({"https://c.test/1", "https://c.test/2"});
  FactsTable F(&pages);
  Facts a, b;
  a.h2 = {"Related", "\xC3\x89t\xC3\xA9", "related"};
  b.h2 = {"RELATED"};
  F.put(1, b);  // in any order
  F.put(0, a);
  ASSERT_EQ(F.h2(0).size(), 3u);
  ASSERT_EQ(F.h2(1).size(), 1u);
  EXPECT_EQ(F.h2(0)[0], F.h2(1)[0]);
  EXPECT_EQ(F.h2(0)[0], F.h2(0)[2]);
  EXPECT_EQ(F.headings().at(F.h2(0)[1]), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(F.headings().at(F.h2(1)[0]), "related");
  EXPECT_EQ(F.headings().size(), 3u);  // the empty text, "related", "été"
  EXPECT_EQ(F.title(0), "");           // no page has a field of its own
  EXPECT_EQ(F.h1(1), "");
}

// Enough pages that the shingles fill several blocks, one run longer than
// a block, and pages without shingles between them.
TEST(FactsTable, ShinglesKeptWhole) {
  const std::size_t n = 6000;
  std::vector<std::string> urls;
  for (std::size_t i = 0; i < n; ++i)
    urls.push_back("https://d.test/" + std::to_string(100000 + i));
  Pages pages = Pages::of(urls);
  FactsTable F(&pages);
  auto set_of = [](std::size_t p) {
    std::vector<std::uint32_t> v;
    const std::size_t size = p == 4321 ? 300000 : p % 7 == 0 ? 0 : 1 + p % K;
    for (std::size_t i = 0; i < size; ++i) v.push_back(static_cast<std::uint32_t>(p * 1000 + i));
    return v;
  };
  for (std::size_t p = 0; p < n; ++p) {
    Facts f;
    f.text = print_of(urls[p]);
    f.shtext = p == 10 ? print_of("rendered") : f.text;
    if (p % 7 != 0) f.shingles = set_of(p);
    f.shingle_count = p % 3 == 0 ? 500 : 0;
    F.put(p, f);
  }
  for (std::size_t p = 0; p < n; ++p) {
    ASSERT_EQ(F.has_shingles(p), p % 7 != 0) << p;
    std::vector<std::uint32_t> got = {7};
    F.shingles(p, got);
    ASSERT_EQ(got, set_of(p)) << p;
    EXPECT_EQ(F.cut(p), p % 7 != 0 && p % 3 == 0) << p;
    EXPECT_EQ(F.text(p), print_of(urls[p]));
    EXPECT_EQ(F.shtext(p), p == 10 ? print_of("rendered") : print_of(urls[p])) << p;
  }
}

// Sets packed as their first value and gaps give back the same values at
// every width, from none (values one after another) to 32 bits.
TEST(PackedSet, SameValuesBack) {
  struct Case {
    std::vector<std::uint32_t> values;
    unsigned width;
    const char* why;
  };
  std::vector<std::uint32_t> spread, wide;
  for (std::uint32_t i = 0; i < 64; ++i) spread.push_back(i * 67108864u + (i * i) % 977);
  for (std::uint32_t i = 0; i < 40; ++i) wide.push_back(i * 3u + (i > 20 ? 1u << 20 : 0u));
  const std::vector<Case> cases = {
      {{}, 0, "no values"},
      {{42}, 0, "one value takes its word alone"},
      {{5, 6, 7, 8}, 0, "values one after another need no gap bits"},
      {{0, 0xffffffffu}, 32, "the widest gap there is"},
      {{1, 3, 0xfffffffeu, 0xffffffffu}, 32, "a wide gap among narrow ones sets the width"},
      {spread, 27, "gaps near 2^26 in 27 bits, across word boundaries"},
      {wide, 21, "one wide gap in the middle"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(packed_width(c.values), c.width) << c.why;
    std::vector<std::uint32_t> words = {0xdeadbeefu};
    pack(c.values, c.width, words);
    EXPECT_EQ(words.size(), 1 + packed_words(c.values.size(), c.width)) << c.why;
    std::vector<std::uint32_t> back = {1, 2, 3};
    unpack(words.data() + 1, c.values.size(), c.width, back);
    EXPECT_EQ(back, c.values) << c.why;
  }
}

TEST(FactsTable, ShtextIsTheTextPrintUntilAPageDiffers) {
  Pages pages = Pages::of({"https://e.test/1", "https://e.test/2", "https://e.test/3"});
  FactsTable F(&pages);
  for (std::size_t p = 0; p < 3; ++p) {
    Facts f;
    f.text = print_of(std::to_string(p));
    f.shtext = p == 1 ? print_of("other") : f.text;
    F.put(p, f);
  }
  EXPECT_EQ(F.shtext(0), print_of("0"));
  EXPECT_EQ(F.shtext(1), print_of("other"));
  EXPECT_EQ(F.shtext(2), print_of("2"));
}

TEST(KeyGroups, EqualKeysInOrderOfTheirFirstPage) {
  struct Case {
    std::vector<std::optional<std::string>> keys;
    std::vector<std::vector<std::uint32_t>> want;
    const char* why;
  };
  const std::vector<Case> cases = {
      {{"b", "a", "b", "a", "c"}, {{0, 2}, {1, 3}}, "groups by their first page; singles left out"},
      {{std::nullopt, "x", std::nullopt, "x"}, {{1, 3}}, "pages without a key are in no group"},
      {{"", ""}, {{0, 1}}, "an empty key is a key"},
      {{"k", "k", "k"}, {{0, 1, 2}}, "one group of all"},
      {{}, {}, "no pages"},
  };
  for (const auto& c : cases) {
    auto got = key_groups(c.keys.size(), [&](std::uint32_t p) { return c.keys[p]; });
    EXPECT_EQ(got, c.want) << c.why;
  }
}

// Joined parts stay apart: "ab" + "c" is not "a" + "bc".
TEST(KeyGroups, PartsJoinedApart) {
  auto joined = [](std::vector<std::string> parts) {
    std::string k;
    for (const auto& p : parts) add_part(k, p);
    return k;
  };
  EXPECT_NE(joined({"ab", "c"}), joined({"a", "bc"}));
  EXPECT_NE(joined({"1:a", ""}), joined({"1", "a"}));
  EXPECT_EQ(joined({"a", "b"}), joined({"a", "b"}));
}

// The others of a long group, joined as far as the cut, are those of the
// whole list joined and cut.
TEST(Others, SameAsTheWholeListCut) {
  auto plain = [](const std::vector<std::string>& members, const std::string& self) {
    std::string joined;
    for (const auto& m : members) {
      if (m == self) continue;
      joined += (joined.empty() ? "" : ", ") + m;
    }
    std::u32string w = to_u32(joined);
    return w.size() <= 120 ? joined : from_u32(std::u32string_view(w).substr(0, 120));
  };
  for (std::size_t n : {1u, 2u, 3u, 5u, 8u, 40u}) {
    for (const char* stem : {"https://s.test/p", "https://s.test/caf\xC3\xA9-", "x"}) {
      std::vector<std::string> members;
      for (std::size_t i = 0; i < n; ++i) members.push_back(stem + std::to_string(i));
      for (const auto& self : {members.front(), members.back()}) {
        EXPECT_EQ(others(members, self), plain(members, self)) << n << " " << stem;
      }
    }
  }
}

}  // namespace
}  // namespace zelto::checks::duplicates
