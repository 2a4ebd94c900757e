// Which pages the job audits: the start address first, then at most
// per_family pages of each page family, cap pages in all.
#include <gtest/gtest.h>

#include <fstream>

#include "core/sqlite.h"
#include "sources/lighthouse/lighthouse.h"
#include "stored_crawl.h"

namespace zelto::lighthouse {
namespace {

using testing::StoredCrawl;

// These tests write a small crawl to a scratch run folder with StoredCrawl, hand that folder to
// sample, and compare the ordered pairs of address and family label it returns. The url_list test
// goes another way: it writes a plain text file, and expects either the same kind of pairs or an
// Error naming the bad line. StoredCrawl must be saved before sample reads its run folder.
const std::string START = "https://shop.test/";

// Pages of two skeletons: two of one, one of the other.
std::filesystem::path crawl(StoredCrawl& s) {
  // /b is stored before /a although the cases expect /a first, so an order taken from storage
  // would fail. The div around the paragraph is what puts /c in another family.
  s.page({.url = START, .html = "<html><body class='home'><h1>Home</h1></body></html>"});
  s.page({.url = "https://shop.test/b", .html = "<html><body><p>b</p></body></html>"});
  s.page({.url = "https://shop.test/a", .html = "<html><body><p>a</p></body></html>"});
  s.page({.url = "https://shop.test/c", .html = "<html><body><div><p>c</p></div></body></html>"});
  s.save();
  return s.run;
}

// Drops the family labels and keeps the order, so a case can state its addresses alone.
std::vector<std::string> urls(const Sample& got) {
  std::vector<std::string> out;
  for (const auto& [u, fam] : got) out.push_back(u);
  return out;
}

TEST(Sample, StartFirstThenOnePageOfEachFamily) {
  StoredCrawl s(START);
  const auto run = crawl(s);
  // The start address counts towards cap: with {1, 2} it takes one place, /a the other, and /c is
  // cut. It also stays when cap or per_family is 0.
  struct Case {
    int per_family, cap;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {1, 25, {START, "https://shop.test/a", "https://shop.test/c"}},
      {2, 25, {START, "https://shop.test/a", "https://shop.test/b", "https://shop.test/c"}},
      {1, 2, {START, "https://shop.test/a"}},
      {1, 1, {START}},
      {1, 0, {START}},
      {0, 25, {START}},
  };
  for (const Case& k : cases)
    EXPECT_EQ(urls(sample(run, k.per_family, k.cap)), k.want) << k.per_family << "/" << k.cap;
  const Sample got = sample(run, 1, 25);
  EXPECT_EQ(got[0].second, "start address");
  EXPECT_NE(got[1].second, got[2].second);
}

// Within a family the most linked pages come first, whatever their
// addresses' order: /b has three inlinks, /c two, /a one.
TEST(Sample, TheMostLinkedPagesOfAFamilyComeFirst) {
  StoredCrawl s(START);
  s.page({.url = START, .html = "<html><body class='home'><h1>Home</h1></body></html>"});
  for (const char* p : {"a", "b", "c"})
    s.page({.url = START + p, .html = std::string("<html><body><p>") + p + "</p></body></html>"});
  s.save();
  {
    // The block ends the Db object's life before sample opens the same run folder.
    sql::Db db(s.run / "crawl.sqlite");
    // An empty string stands for the start page, since START + "" is START itself.
    const std::pair<const char*, const char*> links[] = {{"", "a"},  {"", "b"},  {"", "c"},
                                                         {"a", "b"}, {"a", "c"}, {"c", "b"}};
    for (const auto& [src, dst] : links)
      db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES (?, ?, '', '')",
                 {START + src, START + dst});
    db.commit();
  }
  EXPECT_EQ(urls(sample(s.run, 2, 25)),
            (std::vector<std::string>{START, START + "b", START + "c"}));
  // Here per_family would admit all three pages; it is the cap of 3, start included, that drops
  // /a.
  EXPECT_EQ(urls(sample(s.run, 3, 3)), (std::vector<std::string>{START, START + "b", START + "c"}));
}

TEST(UrlList, TakesOnlyAbsoluteWebAddresses) {
  StoredCrawl s(START);
  const auto file = s.run / "urls.txt";
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // url_list reads it. Four lines give three entries: spaces are trimmed, the blank line is
  // skipped and the repeated address is kept.
  std::ofstream(file) << "  https://shop.test/a  \n\nhttp://shop.test/b\nhttps://shop.test/a\n";
  const Sample got = url_list(file);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], (std::pair<std::string, std::string>{"https://shop.test/a", "list"}));
  for (const char* bad : {"--output-path=/tmp/x", "shop.test/a", "ftp://shop.test/", "-h"}) {
    std::ofstream(file) << "https://shop.test/a\n" << bad << "\n";
    try {
      url_list(file);
      ADD_FAILURE() << bad;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("Line 2 of the URL list"), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace zelto::lighthouse
