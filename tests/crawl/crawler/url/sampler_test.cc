// Image sampling on a real crawl database, and the page sampler.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/sqlite.h"
#include "crawl/crawler/address/sampler.h"
#include "crawl/crawler/store/images.h"
#include "options_fixture.h"

namespace zelto::crawl {
namespace {

// Gives each test its own database file, holding the two tables that the sample is rebuilt from,
// on top of the option reset of the base fixture.
class ImageSampleTest : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    // The process id and the test name together keep test processes that run at the same time out
    // of each other's folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("zelto-images-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    db_.emplace(dir_ / "crawl.sqlite");
    db_->script(
        "CREATE TABLE urls(url TEXT PRIMARY KEY, kind TEXT, state TEXT, reason TEXT);"
        "CREATE TABLE responses(url TEXT PRIMARY KEY, status INTEGER, fetched_at REAL);");
  }
  void TearDown() override {
    // The database is closed before its folder is deleted, and the base fixture resets the globals
    // last.
    db_.reset();
    std::filesystem::remove_all(dir_);
    OptionsTest::TearDown();
  }
  // Adds one fetched URL to both tables. The URL is the primary key in each, so a test can add it
  // once.
  void fetched(const std::string& url, const char* kind, int status, double at) {
    db_->execute("INSERT INTO urls VALUES(?,?,'fetched','')", {url, kind});
    db_->execute("INSERT INTO responses VALUES(?,?,?)", {url, status, at});
    db_->commit();
  }

  std::filesystem::path dir_;
  std::optional<sql::Db> db_;
};

TEST_F(ImageSampleTest, ZeroKeepsEveryImage) {
  fetched("https://e.com/blog/a", "html", 200, 1);
  // With sample_images at 0 the rebuild collects nothing, although a fitting page is stored, and
  // sample_keeps() accepts even a 404.
  sample_init(*db_);
  EXPECT_TRUE(SAMPLE.pages.empty());
  EXPECT_TRUE(sample_keeps("https://e.com/blog/b", 404));
}

TEST_F(ImageSampleTest, FirstPagesOfEachGroupKeepTheirImages) {
  OPTS.sample_images = 1;
  sample_init(*db_);
  EXPECT_TRUE(sample_keeps("https://e.com/blog/a", 200));
  EXPECT_FALSE(sample_keeps("https://e.com/blog/b", 200));
  EXPECT_TRUE(sample_keeps("https://e.com/shop/a", 200));
  EXPECT_TRUE(sample_keeps("https://e.com/blog/a", 200)) << "a page fetched again";
  EXPECT_EQ(SAMPLE.n["/blog/*"], 1);
  // A page that did not answer 200 is refused and uses up no place in its group.
  EXPECT_FALSE(sample_keeps("https://e.com/news/a", 404));
  EXPECT_EQ(SAMPLE.n["/news/*"], 0);
}

TEST_F(ImageSampleTest, RebuildTakesTheEarliestHtmlPagesWithStatus200) {
  // The rows are added out of time order, and the 404 (time 5) and the resource (time 1) are older
  // than the pages that qualify. Ignoring status or kind would therefore pick a wrong URL once the
  // limit is 1.
  fetched("https://e.com/blog/late", "html", 200, 30);
  fetched("https://e.com/blog/early", "html", 200, 10);
  fetched("https://e.com/blog/broken", "html", 404, 5);
  fetched("https://e.com/blog/pic.png", "resource", 200, 1);
  fetched("https://e.com/blog/mid", "html", 200, 20);
  OPTS.sample_images = 3;
  sample_init(*db_);
  EXPECT_EQ(SAMPLE.pages.size(), 3u);
  OPTS.sample_images = 1;
  // A second call starts afresh: three pages shrink to the earliest, fetched at time 10.
  sample_init(*db_);
  EXPECT_EQ(SAMPLE.pages, std::set<std::string>{"https://e.com/blog/early"});
  EXPECT_FALSE(sample_keeps("https://e.com/blog/late", 200));
}

TEST_F(ImageSampleTest, AnImageCanTakeAGroupsPlaceUntilTheRebuild) {
  OPTS.sample_images = 1;
  sample_init(*db_);
  // sample_keeps() is told the URL and the status but not the kind, so a picture can take the
  // place. The rebuild reads the kind from the database and gives the place to the post.
  EXPECT_TRUE(sample_keeps("https://e.com/blog/pic.png", 200));
  EXPECT_FALSE(sample_keeps("https://e.com/blog/post", 200));
  fetched("https://e.com/blog/pic.png", "resource", 200, 1);
  fetched("https://e.com/blog/post", "html", 200, 2);
  sample_init(*db_);
  EXPECT_EQ(SAMPLE.pages, std::set<std::string>{"https://e.com/blog/post"});
}

// The probe is n up to a ceiling of 2, and the cap is 8 times n: for 5 that makes 2 and 40.
TEST(Sampler, SetsProbeAndCapFromN) {
  struct {
    long long n, probe, cap;
  } cases[] = {{1, 1, 8}, {2, 2, 16}, {5, 2, 40}};
  for (const auto& c : cases) {
    Sampler s(c.n);
    EXPECT_EQ(s.probe(), c.probe) << c.n;
    EXPECT_EQ(s.cap(), c.cap) << c.n;
  }
}

TEST(Sampler, AddsPagesOnlyAndCountsThemBelowTheirFolders) {
  Sampler s(2);
  s.add("https://e.com/a/b/c.css", "resource");
  EXPECT_TRUE(s.order().empty());
  EXPECT_EQ(s.size("https://e.com/a/"), 0);
  // A query adds "?" to the group name, the fragment is dropped and a number becomes {n}, so c?x=1
  // and d fall into different groups. Both still count below /a/b, hence the sizes of 2.
  s.add("https://e.com/a/b/c?x=1#f", "html");
  s.add("https://e.com/z/1", "html");
  s.add("https://e.com/a/b/d", "html");
  EXPECT_EQ(s.order(), (std::vector<std::string>{"/a/*/*?", "/z/{n}", "/a/*/*"}));
  EXPECT_EQ(s.size("https://e.com/a/b"), 2);
  EXPECT_EQ(s.size("https://e.com/a/b/?q"), 2);
  EXPECT_EQ(s.size("https://e.com/a"), 2);
  // The root is not counted as a folder, so its size stays 0 with or without the slash.
  EXPECT_EQ(s.size("https://e.com/"), 0);
  EXPECT_EQ(s.size("https://e.com"), 0);
}

TEST(Sampler, RoomFollowsProbeCapAndShortFamilies) {
  Sampler s(3);
  EXPECT_EQ(s.room("/blog/*"), 0) << "no set yet";
  s.add("https://e.com/blog/a", "html");
  // Room is what the rules would allow, not what is queued: one URL waits, yet the answer is 2.
  EXPECT_EQ(s.room("/blog/*"), 2) << "probe, even with one URL";
  EXPECT_EQ(s.due(), 1);
  for (const char* u : {"https://e.com/blog/b", "https://e.com/blog/c", "https://e.com/blog/d",
                        "https://e.com/blog/e"})
    s.add(u, "html");
  auto first = s.pick(16);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(s.room("/blog/*"), 0) << "no family known yet";
  // After these reports F has 1 page and G has 3 of the 3 wanted, so F is short by 2. Both picks
  // are back, so nothing is subtracted. The next pick is still out, which lowers the room to 1.
  s.seen(first[0], "F");
  s.seen(first[1], "G");
  s.seen("https://e.com/other/x", "G");
  s.seen("https://e.com/other/y", "G");
  EXPECT_EQ(s.room("/blog/*"), 2) << "3 - 1 - (2 - 2)";
  EXPECT_EQ(s.pick(1).size(), 1u);
  EXPECT_EQ(s.room("/blog/*"), 1);
}

TEST(Sampler, AFamilyAlreadyFullAddsNoRoom) {
  Sampler s(1);
  s.add("https://e.com/a/1x", "html");
  s.add("https://e.com/a/2x", "html");
  // F already has its one page from another group. The probe pick turns out to be F as well, so no
  // family is short and the second URL stays queued.
  s.seen("https://e.com/elsewhere", "F");
  auto picked = s.pick(16);
  ASSERT_EQ(picked.size(), 1u);
  s.seen(picked[0], "F");
  EXPECT_EQ(s.room("/a/*"), 0);
  EXPECT_TRUE(s.pick(16).empty());
}

TEST(Sampler, CapEndsAGroupEvenWithShortFamilies) {
  // Each pick reports a new family with 1 page of 2, which would keep asking for more. The cap of
  // 8 * 2 stops it at 16, leaving 24 of the 40 queued.
  Sampler s(2);  // cap 16
  for (int i = 0; i < 40; ++i) s.add("https://e.com/p/" + std::to_string(i) + "x", "html");
  int picks = 0;
  for (auto batch = s.pick(16); !batch.empty(); batch = s.pick(16))
    for (const auto& u : batch) {
      s.seen(u, "family " + std::to_string(picks++));  // every family stays short
    }
  EXPECT_EQ(picks, 16);
  EXPECT_EQ(s.room("/p/*"), 0);
  EXPECT_EQ(s.queued("/p/*"), 24);
}

TEST(Sampler, PicksOneUrlPerGroupPerPass) {
  Sampler s(2);
  for (const char* g : {"a", "b", "c"})
    for (int i = 0; i < 3; ++i)
      s.add("https://e.com/" + std::string(g) + "/" + std::to_string(i) + "x", "html");
  EXPECT_TRUE(s.pick(0).empty());
  // Three groups with a probe of 2 give 6 picks, well under the 16 asked for.
  auto picked = s.pick(16);
  ASSERT_EQ(picked.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(picked[i].substr(14, 1), std::string(1, "abc"[i % 3])) << picked[i];
}

TEST(Sampler, AlternatesSectionAndLeafPicks) {
  Sampler s(5);
  for (const char* u : {"https://e.com/s/leaf-b", "https://e.com/s/leaf-a", "https://e.com/s/big",
                        "https://e.com/s/small", "https://e.com/s/big/one",
                        "https://e.com/s/big/two", "https://e.com/s/small/one"})
    s.add(u, "html");
  // Sections rank by the pages below them (big 2, small 1) and leaves by their references (leaf-a
  // 1, leaf-b 0). Taking turns, section first, gives the order expected below.
  s.ref("https://e.com/s/leaf-a");
  s.seen("https://e.com/s/x", "F");  // a short family keeps the group open
  s.seen("https://e.com/s/y", "F");
  // Every call starts again at the first group, /s/*; /s/*/* waits.
  std::vector<std::string> picks;
  for (int i = 0; i < 4; ++i) picks.push_back(s.pick(1).at(0));
  EXPECT_EQ(picks, (std::vector<std::string>{"https://e.com/s/big", "https://e.com/s/leaf-a",
                                             "https://e.com/s/small", "https://e.com/s/leaf-b"}));
}

TEST(Sampler, TiesGoToTheUrlThatSortsLast) {
  Sampler s(2);
  // The three URLs have equal keys, and they are added with c in the middle, so neither the first
  // nor the last one added could pass by accident.
  s.add("https://e.com/t/a", "html");
  s.add("https://e.com/t/c", "html");
  s.add("https://e.com/t/b", "html");
  EXPECT_EQ(s.pick(1), std::vector<std::string>{"https://e.com/t/c"});
}

TEST(Sampler, KeysFollowLaterRefsAndAdds) {
  Sampler s(2);
  s.add("https://e.com/k/a", "html");
  s.add("https://e.com/k/b", "html");
  // On a tie b would win, as it sorts last. The reference and the child page arrive after a was
  // queued, so the queue has to follow changed keys.
  s.ref("https://e.com/k/a");
  s.add("https://e.com/k/a/child", "html");  // another group, one page below k/a
  EXPECT_EQ(s.pick(1), std::vector<std::string>{"https://e.com/k/a"});
}

TEST(Sampler, RetryAndMovedGiveBackPicks) {
  Sampler s(1);
  s.add("https://e.com/r/a", "html");
  s.add("https://e.com/r/b", "html");
  auto picked = s.pick(16);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(s.queued("/r/*"), 1);
  // retry() undoes the pick and queues the URL again; moved() below undoes the pick but leaves the
  // URL out, so 1 stays queued instead of 2.
  s.retry(picked[0]);
  EXPECT_EQ(s.taken("/r/*"), 0);
  EXPECT_EQ(s.queued("/r/*"), 2);
  picked = s.pick(16);
  ASSERT_EQ(picked.size(), 1u);
  s.moved(picked[0]);
  EXPECT_EQ(s.taken("/r/*"), 0);
  EXPECT_EQ(s.queued("/r/*"), 1);
}

TEST(Sampler, SeenWithoutFamilyCountsOnlyBack) {
  Sampler s(2);
  s.add("https://e.com/q/a", "html");
  // Both forms raise the count of pages that came back, and neither creates a family.
  // address_groups is 0 because nothing was picked, although a URL was added.
  s.seen("https://e.com/q/a");
  s.seen("https://e.com/q/a", "");
  EXPECT_EQ(s.back("/q/*"), 2);
  EXPECT_EQ(s.sample_result(0),
            R"({"per_group": 2, "address_groups": 0, "families": {}, "left_for_sample": 0})");
}

TEST(Sampler, SampleResultCountsGroupsWithPicksAndSortsFamilies) {
  Sampler s(2);
  s.add("https://e.com/m/a", "html");
  s.add("https://e.com/n/a", "html");
  auto picked = s.pick(16);
  ASSERT_EQ(picked.size(), 2u);
  s.moved(picked[1]);  // the /n/* group's only pick was given back
  s.seen(picked[0], "B");
  // Families count even for URLs that were never added. The argument of sample_result() is passed
  // through as left_for_sample.
  s.seen("https://e.com/x/1", "A");
  s.seen("https://e.com/x/2", "A");
  s.seen("https://e.com/x/3", "C\u00E9");
  EXPECT_EQ(s.sample_result(7), R"({"per_group": 2, "address_groups": 1, )"
                                R"("families": {"A": 2, "B": 1, "C\u00e9": 1}, )"
                                R"("left_for_sample": 7})");
}

}  // namespace
}  // namespace zelto::crawl
