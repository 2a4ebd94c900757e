// The pure readers of a run: the sentences of a page, the tracked searches
// of a file and the facts of one results page with the AI Overview.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/files.h"
#include "scratch_folder.h"
#include "sources/dataforseo/dataforseo.h"

namespace zelto::dataforseo {
namespace {

namespace fs = std::filesystem;

// Joins n copies of w with single spaces and none at either end, so n is the exact word count of
// the result: words(3, "a") is "a a a", and words(0) is empty.
std::string words(int n, const std::string& w = "word") {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " " : "") + w;
  return out;
}

// Both edges of the range are tried from both sides: 11 words are passed over, 12 and 30 are
// taken, 31 are refused. A text with no sentence in range gives an empty string, not the nearest
// match.
TEST(DataForSeoSentences, TheSearchedSentenceHasTwelveToThirtyWords) {
  struct Case {
    std::string text;
    std::string searched;
  };
  // The expected text shows what is kept: the closing stop or "!", the case, the inner newline and
  // the double space, while outer blanks go. The Keep and Case pieces have 6 and 7 words, so that
  // case passes only if a newline separates words without ending the sentence. In the "e.g." case
  // the split leaves just the 12 words behind it.
  const Case cases[] = {
      {words(11, "a") + ". " + words(12, "b") + ".", words(12, "b") + "."},
      {words(30, "a") + ".", words(30, "a") + "."},
      {words(31, "a") + ". " + words(5, "b") + ".", ""},
      {"Short one. " + words(13, "c"), words(13, "c")},  // a last piece without a stop counts
      {"Take e.g. " + words(12, "d") + "!", words(12, "d") + "!"},  // "e.g. " splits too
      {"  " + words(6, "Keep") + "\n" + words(6, "Case") + ",  inner.  ",
       words(6, "Keep") + "\n" + words(6, "Case") + ",  inner."},
      {"", ""},
  };
  for (const auto& k : cases) EXPECT_EQ(searched_sentence(k.text), k.searched) << k.text;
}

// The first sentence has seven words and is dropped. The second has eight and comes back in lower
// case with its double space folded to one, unlike searched_sentence, which keeps the page's own
// spelling.
TEST(DataForSeoSentences, CountedSentencesHaveEightWordsInLowerCase) {
  EXPECT_EQ(
      sentences("one two three four five six seven. One  Two three four five six seven EIGHT."),
      (std::vector<std::string>{"one two three four five six seven eight."}));
  EXPECT_TRUE(sentences("").empty());
}

struct SearchFile : ::testing::Test {
  // The fixture is built anew for each test, while that test is the current one, so the folder
  // carries the running test's name.
  fs::path dir = testkit::scratch_folder(
      "dfs-searches", ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::string file(const std::string& name, const std::string& text) {
    write_atomic(dir / name, text);
    return (dir / name).string();
  }
};

// The name's ending picks the reader, and its case matters: "h.JSON" is read line by line, so its
// braces become searches.
TEST_F(SearchFile, ReadsEitherFormIntoCleanDistinctSearches) {
  std::string long_one = words(60, "abc");  // 239 characters
  struct Case {
    std::string name, text;
    std::vector<std::string> want;
  };
  // Duplicates are found after lower-casing and folding blanks, so "Red  Shoes" and "red shoes "
  // count once. A number in the JSON list becomes text. JSON that is broken, has no list under
  // "queries" or is no object gives an empty list. One invalid UTF-8 sequence drops the whole
  // file, the good line before it included.
  const std::vector<Case> cases = {
      {"a.txt",
       "Red  Shoes\n\tred shoes \r\n\n   \n# not a comment\r",
       {"red shoes", "# not a comment"}},
      {"b.json",
       R"({"queries": ["SHOES", "shoes", "  hats  ", 2024], "other": 1})",
       {"shoes", "hats", "2024"}},
      {"c.json", R"({"other": 1})", {}},
      {"d.json", R"({"queries": null})", {}},
      {"e.json", R"(["shoes"])", {}},
      {"f.json", "not json", {}},
      {"g.txt", "good line\n\xff\xfe bad bytes\n", {}},
      {"h.JSON", "{\n\"queries\": [\"x\"]\n}", {"{", "\"queries\": [\"x\"]", "}"}},
      {"i.txt", long_one, {long_one.substr(0, 200)}},
      {"j.txt", "no\u00a0break\u00a0space", {"no break space"}},
  };
  for (const auto& k : cases) EXPECT_EQ(read_searches(file(k.name, k.text)), k.want) << k.name;
  // Each word takes four characters with its space, so 200 characters are exactly 50 words and the
  // space after the last. The cut comes after the trimming, and the space stays.
  EXPECT_EQ(long_one.substr(0, 200).back(), ' ') << "a cut search may end in a space";
  EXPECT_TRUE(read_searches("").empty());
  // A path that cannot be read as a file gives an empty list and no exception, so a caller cannot
  // tell it from a file without searches.
  EXPECT_TRUE(read_searches((dir / "missing.txt").string()).empty());
  EXPECT_TRUE(read_searches(dir.string()).empty()) << "a folder";
}

TEST_F(SearchFile, AnUnreadableFileGivesNoSearches) {
  // Mode 0 does not stop root from reading, so the check below would fail there for a reason
  // outside the reader.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  std::string p = file("locked.txt", "shoes\n");
  ::chmod(p.c_str(), 0);
  EXPECT_TRUE(read_searches(p).empty());
}

// Wraps the items as the one entry of a result list, the shape ai_overview_facts takes.
Json results(Json items) {
  return Json::array({Json{{"items", std::move(items)}}});
}

TEST(DataForSeoOverviewFacts, ReadsTheOverviewResultsVideosAndQuestions) {
  // References stand at two levels: on the overview itself and on its inner items. The address
  // a.com/1 is in both, to show that a source is listed once.
  Json aio = {
      {"type", "ai_overview"},
      {"references",
       {{{"url", "https://a.com/1"}},
        {{"url", ""}, {"hidden", true}},
        {{"goto_url", "https://www.google.com/goto?x=1"}},
        {{"url", "https://example.com/own"}, {"hidden", true}},
        {{"nothing", 1}}}},
      {"items", {{{"references", {{{"url", "https://a.com/1"}}, {{"url", "https://b.com/"}}}}}}}};
  Json f = ai_overview_facts(
      results({aio,
               {{"type", "organic"}, {"url", "https://www.example.com/p"}},
               {{"type", "organic"}, {"url", "https://example.com/h"}, {"hidden", true}},
               {{"type", "organic"}, {"url", "https://other.com/"}},
               {{"type", "video"},
                {"items", {{{"url", "https://example.com/p"}, {"hidden", true}}, {{"url", ""}}}}},
               {{"type", "people_also_ask"},
                {"items", {{{"title", std::string(250, 'q')}}, {{"title", ""}}}}},
               {{"type", "local_pack"}, {"url", "https://example.com/local"}}}),
      "example.com");
  EXPECT_EQ(f["shown"], true);
  // The overview's own references come first and those of its items after them. References without
  // a usable url leave a single "hidden" between them, while a hidden one that has its url is
  // listed by it.
  EXPECT_EQ(f["sources"],
            Json({"https://a.com/1", "hidden", "https://example.com/own", "https://b.com/"}));
  // A hidden organic row is left out here, but a hidden video is kept below. The local pack row
  // counts in neither list, although its address is on the site.
  EXPECT_EQ(f["page_one"], Json({"https://www.example.com/p", "https://other.com/"}));
  EXPECT_EQ(f["videos"], Json({"https://example.com/p"}));
  EXPECT_EQ(f["paa"], Json({std::string(200, 'q')}));
  // The site's own organic rows come first, then its videos. The www address matches the plain
  // host.
  EXPECT_EQ(f["own_page_one"], Json({"https://www.example.com/p", "https://example.com/p"}));
  EXPECT_EQ(f["own_sources"], Json({"https://example.com/own"}));
  // The order of the keys is part of the result, so a reordered record fails here even with equal
  // values.
  std::vector<std::string> keys;
  for (auto it = f.begin(); it != f.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"shown", "sources", "page_one", "videos", "paa",
                                            "own_page_one", "own_sources"}));
}

TEST(DataForSeoOverviewFacts, OnlyTheExactHostIsTheSitesOwn) {
  struct Case {
    const char* url;
    bool own;
  };
  const Case cases[] = {
      {"https://example.com/a", true},
      {"HTTPS://WWW.EXAMPLE.COM/a", true},
      {"https://user:pw@example.com:8443/a", true},
      {"//example.com/a", true},
      {"https://shop.example.com/a", false},
      {"https://www.www.example.com/a", false},
      {"https://example.com.evil.test/a", false},
      {"https://evil.test/?next=https://example.com/", false},
      {"https://example.com@evil.test/a", false},
      {"https://evil.test/#@example.com", false},
      {"https://evil.test\\@example.com/a", false},  // a browser's host ends at the backslash
      {"example.com/a", false},
      {"https://[::1/a", false},
      {"", false},
  };
  for (const auto& k : cases) {
    Json f = ai_overview_facts(results({{{"type", "organic"}, {"url", k.url}}}), "example.com");
    EXPECT_EQ(f["own_page_one"].size(), k.own ? 1u : 0u) << k.url;
  }
}

TEST(DataForSeoOverviewFacts, CutsEachListAndLooksBeyondTheKeptSources) {
  Json refs = Json::array();
  // The 59 foreign sources put the site's own one in place 60, behind the 50 that are kept. It
  // must still turn up in own_sources, which therefore has to be gathered before the list is cut.
  for (int i = 0; i < 59; ++i) refs.push_back({{"url", "https://s" + std::to_string(i) + ".com/"}});
  refs.push_back({{"url", "https://example.com/60th"}});
  Json items = Json::array({{{"type", "ai_overview"}, {"references", refs}}});
  for (int i = 0; i < 12; ++i)
    items.push_back({{"type", "organic"}, {"url", "https://example.com/" + std::to_string(i)}});
  items.push_back({{"type", "video"}, {"items", {{{"url", "https://example.com/v"}}}}});
  Json f = ai_overview_facts(results(items), "example.com");
  EXPECT_EQ(f["sources"].size(), 50u);
  EXPECT_EQ(f["own_sources"], Json({"https://example.com/60th"}));
  // Twelve organic rows and one video are the site's own. The cut to ten keeps /0 to /9, so the
  // video, which comes after the organic rows, falls away.
  EXPECT_EQ(f["own_page_one"].size(), 10u);
  EXPECT_EQ(f["own_page_one"].back(), "https://example.com/9");
  // A null result still gives a record, with shown false and empty lists, so a reader of the facts
  // needs no separate check.
  Json none = ai_overview_facts(nullptr, "example.com");
  EXPECT_EQ(none["shown"], false);
  EXPECT_TRUE(none["sources"].empty() && none["page_one"].empty() && none["paa"].empty());
}

}  // namespace
}  // namespace zelto::dataforseo
