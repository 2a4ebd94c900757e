// The crawl's address table, the page lists over it and the response
// records: look-ups of addresses the crawl holds and of those it does not
// (sorting between its own, differing only by a percent-escape or a case),
// and iteration in byte order.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "crawl/stored_crawl/page_list.h"
#include "crawl/stored_crawl/responses.h"
#include "crawl/stored_crawl/stored_text.h"
#include "crawl/stored_crawl/url_states.h"

namespace zelto::checks {
namespace {

const std::vector<std::string> kSite = {
    "https://a.test/",
    "https://a.test/%7Euser",
    "https://a.test/B",
    "https://a.test/a",
    "https://a.test/a/b",
    "https://a.test/caf%C3%A9",
    "https://a.test/z?x=1",
    "https://a.test/\xc3\xa9t\xc3\xa9",  // UTF-8 bytes sort after ASCII
};

std::shared_ptr<const AddressTable> site() {
  return std::make_shared<const AddressTable>(kSite);
}

TEST(AddressTable, FindsEachAddressAndNoOther) {
  auto t = site();
  for (std::size_t i = 0; i < kSite.size(); ++i) EXPECT_EQ(t->find(kSite[i]), i) << kSite[i];
  for (const char* absent :
       {"https://a.test/A", "https://a.test/%7euser", "https://a.test/~user", "https://a.test/a/",
        "https://a.test", "https://a.test/caf%c3%a9", "https://a.test/z?x=1&", ""}) {
    EXPECT_EQ(t->find(absent), AddressTable::npos) << absent;
  }
  EXPECT_EQ(AddressTable().find("https://a.test/"), AddressTable::npos);
}

TEST(AddressTable, FindsAmongManyAddresses) {
  std::vector<std::string> urls;
  for (int i = 0; i < 5000; ++i) urls.push_back("https://a.test/p" + std::to_string(i));
  std::sort(urls.begin(), urls.end());
  AddressTable t(urls);
  for (std::size_t i = 0; i < urls.size(); ++i) ASSERT_EQ(t.find(urls[i]), i);
  EXPECT_EQ(t.find("https://a.test/p5000"), AddressTable::npos);
}

// Addresses alike but for their last bytes, their length or a byte after
// a NUL, in a table holding more positions than 16 bits number: each is
// found at its own position, and none of its near neighbours is found.
TEST(AddressTable, TellsApartAddressesThatDifferInTheirLastBytes) {
  std::vector<std::string> urls;
  for (int i = 0; i < 70000; ++i) urls.push_back("https://a.test/p/" + std::to_string(i));
  using namespace std::string_literals;
  for (std::string odd : {"https://a.test/p/"s, "https://a.test/p//"s, "https://a.test/p/7\0"s,
                          "https://a.test/p/7\0x"s, "https://a.test/p/7\xff"s}) {
    urls.push_back(std::move(odd));
  }
  std::sort(urls.begin(), urls.end());
  urls.erase(std::unique(urls.begin(), urls.end()), urls.end());
  const AddressTable t(urls);
  for (std::size_t i = 0; i < urls.size(); ++i) ASSERT_EQ(t.find(urls[i]), i) << urls[i];
  const std::set<std::string> held(urls.begin(), urls.end());
  for (const auto& u : urls) {
    for (std::string near : {u + "/", u.substr(0, u.size() - 1), u + std::string(1, '\0'),
                             std::string(u).replace(u.size() - 1, 1, "~")}) {
      if (held.count(near)) continue;
      ASSERT_EQ(t.find(near), AddressTable::npos) << near;
    }
  }
}

TEST(PageList, ReadsLikeASortedSetOfAddresses) {
  struct Case {
    const char* name;
    std::vector<std::string> given;
  };
  const std::vector<Case> cases = {
      {"on the table", {"https://a.test/a", "https://a.test/", "https://a.test/a"}},
      {"off the table, between its addresses",
       {"https://a.test/A", "https://a.test/a", "https://a.test/a/", "https://a.test/~user"}},
      {"off the table only", {"https://b.test/", "https://a.test/%7euser"}},
      {"none", {}},
  };
  for (const auto& c : cases) {
    const PageList l = PageList::of(site(), c.given.begin(), c.given.end());
    const std::set<std::string> want(c.given.begin(), c.given.end());
    EXPECT_EQ(std::vector<std::string>(l.begin(), l.end()),
              std::vector<std::string>(want.begin(), want.end()))
        << c.name;
    EXPECT_EQ(l.size(), want.size()) << c.name;
    for (const auto& u : kSite) EXPECT_EQ(l.count(u), want.count(u)) << c.name << " " << u;
    for (const auto& u : c.given) {
      ASSERT_NE(l.find(u), nullptr) << c.name << " " << u;
      EXPECT_EQ(*l.find(u), u);
    }
    EXPECT_EQ(l.count("https://a.test/nowhere"), 0u) << c.name;
    // Each page's rank is its place in the walk; a page not held has none.
    std::size_t place = 0;
    for (const auto& u : l) EXPECT_EQ(l.rank(u), place++) << c.name << " " << u;
    for (const auto& u : kSite) {
      if (!want.count(u)) {
        EXPECT_EQ(l.rank(u), PageList::npos) << c.name << " " << u;
      }
    }
    EXPECT_EQ(l.rank("https://a.test/nowhere"), PageList::npos) << c.name;
  }
}

TEST(PageList, ListsOfTheSamePagesAreEqual) {
  auto t = site();
  const std::vector<std::string> a = {"https://a.test/B", "https://b.test/"};
  const std::vector<std::string> b = {"https://b.test/", "https://a.test/B", "https://b.test/"};
  const std::vector<std::string> c = {"https://a.test/B"};
  EXPECT_EQ(PageList::of(t, a.begin(), a.end()), PageList::of(t, b.begin(), b.end()));
  EXPECT_FALSE(PageList::of(t, a.begin(), a.end()) == PageList::of(t, c.begin(), c.end()));
  EXPECT_FALSE(PageList::of(t, c.begin(), c.end()) == PageList::of(site(), c.begin(), c.end()));
}

TEST(Responses, LooksUpRecordsByAddress) {
  TextBlocks texts;
  std::vector<Response> records(kSite.size());
  for (std::size_t i = 0; i < kSite.size(); ++i) {
    records[i].status = 200 + static_cast<std::int64_t>(i);
    records[i].redirect_to = texts.add("Redirect of " + kSite[i]);
  }
  const Responses r(site(), std::move(records), std::move(texts));
  for (std::size_t i = 0; i < kSite.size(); ++i) {
    ASSERT_NE(r.get(kSite[i]), nullptr);
    EXPECT_EQ(r.at(kSite[i]).status, 200 + static_cast<std::int64_t>(i));
    EXPECT_EQ(r.at(kSite[i]).redirect_to, "Redirect of " + kSite[i]);
    EXPECT_EQ(r.find(kSite[i])->first, kSite[i]);
  }
  EXPECT_EQ(r.get("https://a.test/~user"), nullptr);
  EXPECT_EQ(r.count("https://a.test/A"), 0u);
  EXPECT_EQ(r.find("https://a.test/A"), r.end());
  EXPECT_THROW(r.at("https://a.test/A"), std::out_of_range);
  std::vector<std::string> order;
  for (const auto& [u, rec] : r) order.push_back(u);
  EXPECT_EQ(order, kSite);
}

TEST(TextBlocks, KeepsEveryTextWhereItWasStored) {
  TextBlocks texts;
  std::vector<std::pair<std::string, StoredText>> kept;
  for (int i = 0; i < 3000; ++i) {
    std::string t(static_cast<std::size_t>(i % 700), static_cast<char>('a' + i % 26));
    t += std::to_string(i);
    kept.emplace_back(t, texts.add(t));
  }
  // Lengths about the one past which a view keeps its length beside the
  // text, and texts long enough to take a block of their own.
  for (std::size_t n : {StoredText::kLong - 1, StoredText::kLong, StoredText::kLong + 1,
                        std::size_t{3} * StoredText::kLong, TextBlocks::kBlock / 4,
                        TextBlocks::kBlock / 4 + 1, TextBlocks::kBlock + 5}) {
    std::string t(n, 'x');
    t.back() = 'y';
    kept.emplace_back(t, texts.add(t));
    kept.emplace_back("short after " + std::to_string(n),
                      texts.add("short after " + std::to_string(n)));
  }
  for (const auto& [want, got] : kept) {
    ASSERT_EQ(got.size(), want.size());
    ASSERT_EQ(got.view(), want);
  }
  EXPECT_TRUE(texts.add("").empty());

  const StoredText a = texts.keep("text/html; charset=utf-8");
  const StoredText b = texts.keep("text/html; charset=utf-8");
  EXPECT_EQ(a.data(), b.data());  // one copy of a repeated value
  EXPECT_EQ(b, "text/html; charset=utf-8");
}

// An audit keeps hundreds of small sets of texts (each check's evidence):
// each must cost about what it holds, not a whole large block.
TEST(TextBlocks, HoldAboutWhatTheirTextsTake) {
  struct Case {
    std::size_t texts, length;
  };
  for (const Case& c : {Case{1, 10}, Case{40, 30}, Case{5000, 60}, Case{40000, 90}}) {
    TextBlocks texts;
    for (std::size_t i = 0; i < c.texts; ++i) texts.add(std::string(c.length, 'a'));
    const std::size_t stored = c.texts * c.length;
    EXPECT_LE(texts.bytes(), std::max(TextBlocks::kFirstBlock, 2 * stored))
        << c.texts << " texts of " << c.length << " bytes";
  }
}

TEST(UrlStates, ReadsLikeAMapOfTheLedger) {
  UrlStates s(site());
  s.add("https://a.test/z?x=1", "queued", "");
  s.add("https://a.test/A", "failed", "timeout");  // off the table, sorting between
  s.add("https://a.test/", "fetched", "");
  s.add("https://a.test/~user", "skipped", "robots");
  s.add("https://a.test/z?x=1", "fetched", "");  // a later row of a URL stands
  s.add("https://a.test/%7Euser", "skipped", "robots");
  s.seal();
  const std::vector<std::pair<std::string, std::string>> want = {
      {"https://a.test/", "fetched"},      {"https://a.test/%7Euser", "skipped"},
      {"https://a.test/A", "failed"},      {"https://a.test/z?x=1", "fetched"},
      {"https://a.test/~user", "skipped"},
  };
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& [u, st] : s) got.emplace_back(u, st.state);
  EXPECT_EQ(got, want);
  EXPECT_EQ(s.size(), want.size());
  EXPECT_EQ(s.at("https://a.test/A").reason, "timeout");
  EXPECT_TRUE(s.at("https://a.test/~user").robots_skipped());
  EXPECT_EQ(s.find("https://a.test/a"), s.end());  // on the table, not in the ledger
  EXPECT_EQ(s.count("https://a.test/%7euser"), 0u);
  EXPECT_THROW(s.at("https://b.test/"), std::out_of_range);
  UrlStates moved = std::move(s);
  EXPECT_EQ(moved.find("https://a.test/~user")->first, "https://a.test/~user");
}

}  // namespace
}  // namespace zelto::checks
