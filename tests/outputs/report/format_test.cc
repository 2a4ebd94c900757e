// The report's value formatting and category tables, as tables of cases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "outputs/report/facts.h"
#include "outputs/report/report.h"

namespace zelto::report {
namespace {

namespace fs = std::filesystem;

// Falsy values are kept apart: null and empty text give nothing, while 0 and false still print.
// The ampersand of text that already holds "&amp;" is escaped again, to "&amp;amp;", so the reader
// sees exactly the characters that were stored.
TEST(Escape, EveryValueKindAndEachSpecialCharacterOnce) {
  const std::pair<Json, std::string> cases[] = {
      {nullptr, ""},
      {0, "0"},
      {false, "False"},
      {"", ""},
      {"<a href='x'>\"&amp;\"</a>", "&lt;a href=&#x27;x&#x27;&gt;&quot;&amp;amp;&quot;&lt;/a&gt;"},
      {"caf\u00e9 \u00b7", "caf\u00e9 \u00b7"},
      {1.5, "1.5"},
      {2.0, "2.0"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(E(in), want) << dumps(in);
}

// Grouping depends on the JSON type, not on how the value looks: the text "1234" stays as it is
// while a number gets its commas. Null prints "None" here, where E leaves it blank.
TEST(Counts, ThousandsForWholeNumbersOnly) {
  const std::pair<Json, std::string> cases[] = {
      {1234567, "1,234,567"}, {-1234, "-1,234"},  {999, "999"},      {0, "0"},
      {"1234", "1234"},       {1234.5, "1234.5"}, {nullptr, "None"}, {true, "1"}};
  for (const auto& [in, want] : cases) EXPECT_EQ(fmt(in), want) << dumps(in);
}

// Halves round to the even neighbour: 1 of 40 is 2.5 and gives 2%, 3 of 200 is 1.5 and gives 2%
// too. The ends are guarded, so 199 of 200, which would round to 100, reads ">99%", and a non-zero
// share under one reads "<1%". A zero whole gives no text, and shares above the whole are not
// capped.
TEST(Shares, WholePercentagesWithTheirEdges) {
  struct Case {
    double a, b;
    const char* want;
  } cases[] = {{0, 0, ""},         {5, 0, ""},         {0, 40, "0%"},      {1, 200, "<1%"},
               {1, 101, "<1%"},    {1, 100, "1%"},     {3, 200, "2%"},     {1, 40, "2%"},
               {1, 8, "12%"},      {3, 8, "38%"},      {2, 3, "67%"},      {197, 200, "98%"},
               {994, 1000, "99%"}, {199, 200, ">99%"}, {200, 200, "100%"}, {300, 200, "150%"}};
  for (const auto& c : cases) EXPECT_EQ(pct(c.a, c.b), c.want) << c.a << " of " << c.b;
}

// 49 of 400 is 12.25 and falls to the even 12.2. A zero whole draws an empty bar instead of
// dividing, and 5 of 4 keeps its 125.0.
TEST(Bars, WidthWithOneDecimalRoundedHalfEven) {
  struct Case {
    double v, of;
    const char* width;
  } cases[] = {{1, 3, "33.3"},  {2, 3, "66.7"},  {1, 8, "12.5"}, {49, 400, "12.2"},
               {7, 7, "100.0"}, {5, 4, "125.0"}, {3, 0, "0.0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(bar(c.v, c.of, "bad"), std::string("<span class=\"bar bad\"><i style=\"width:") +
                                         c.width + "%\"></i></span>");
  }
  // Without a class the space after "bar" remains, so the match is on the exact markup.
  EXPECT_EQ(bar(1, 2), "<span class=\"bar \"><i style=\"width:50.0%\"></i></span>");
}

TEST(Paths, ShortCutsByCharactersAndPathOfDropsSchemeAndHost) {
  std::string ninety(90, 'a');
  EXPECT_EQ(short_path(ninety), ninety);
  // 64 + 3 + 24 makes 91 characters, one more than the longest path left whole. The head and tail
  // survive and the three in the middle give way to the ellipsis.
  std::string long_one = std::string(64, 'h') + std::string(3, 'm') + std::string(24, 't');
  EXPECT_EQ(short_path(long_one), std::string(64, 'h') + "\u2026" + std::string(24, 't'));
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "\u00e9";
  std::string cut = short_path(wide);
  // Cutting by bytes could split a character; here 64 + 24 characters of two bytes each, plus
  // three bytes for the ellipsis, make 179.
  EXPECT_EQ(cut.size(), 88u * 2 + 3) << "88 two-byte characters and the ellipsis";

  // User, password and port go with the host. The scheme is matched in lower case only, and an
  // address that does not match comes back unchanged. A query directly after the host is dropped,
  // leaving "/".
  const std::pair<const char*, const char*> urls[] = {
      {"https://shop.test", "/"},
      {"https://shop.test/a/b?x=1", "/a/b?x=1"},
      {"https://shop.test?x=1", "/"},
      {"http://u:p@shop.test:8080/x", "/x"},
      {"HTTPS://shop.test/x", "HTTPS://shop.test/x"},
      {"mailto:a@b", "mailto:a@b"}};
  for (const auto& [in, want] : urls) EXPECT_EQ(path_of(in), want) << in;
}

// Addresses count as the same once the fragment is cut, so "/p" waits behind "/p#top". The top-up
// then takes what was passed over in its input order, repeats included: with room for three,
// "/p?x=1" comes before "/p".
TEST(Examples, DistinctAddressesWithoutQueryFirstThenTopUp) {
  using V = std::vector<std::string>;
  struct Case {
    V urls;
    std::size_t n;
    V want;
  } cases[] = {
      {{"/p?x=1", "/p#top", "/q", "/p"}, 2, {"/p#top", "/q"}},
      {{"/p?x=1", "/p#top", "/q", "/p"}, 3, {"/p#top", "/q", "/p?x=1"}},
      {{"/p?x=1", "/p#top", "/q", "/p"}, 5, {"/p#top", "/q", "/p?x=1", "/p"}},
      {{"/a?x=1", "/a?x=2", "/b?y", "/c"}, 2, {"/c", "/a?x=1"}},
      {{"/a", "/a?x", "/a?x"}, 3, {"/a", "/a?x", "/a?x"}},
      {{}, 3, {}},
      {{"/a?1", "/b?2"}, 1, {"/a?1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(examples(c.urls, c.n), c.want) << c.n;
}

class LogoFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder,
    // which TearDown deletes whole.
    dir = fs::temp_directory_path() / ("zelto-report-logo-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string file(const std::string& name, std::size_t size, char fill = 'x') {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller gets the path to read.
    std::ofstream(dir / name, std::ios::binary) << std::string(size, fill);
    return (dir / name).string();
  }
  fs::path dir;
};

// The type follows the extension in either case, not the content: every file here holds only the
// letter x.
TEST_F(LogoFiles, OnlyImagesUpToTheLimitBecomeDataAddresses) {
  EXPECT_EQ(logo_uri(Json(file("a.png", 3))), "data:image/png;base64,eHh4");
  EXPECT_EQ(logo_uri(Json(file("noext", 2))), "data:image/png;base64,eHg=") << "no extension: PNG";
  EXPECT_EQ(logo_uri(Json(file("LOGO.SVG", 1))), "data:image/svg+xml;base64,eA==");
  // Base64 turns three bytes into four characters, so 4,000,000 characters also pin the limit
  // itself at about 3,000,000 bytes. A changed limit must change this number.
  EXPECT_EQ(logo_uri(Json(file("exact.png", MAX_LOGO_BYTES))).size(),
            std::string("data:image/png;base64,").size() + 4'000'000);
  // Each of these gives an empty address rather than an error, including a web address, a folder,
  // and a file one byte over the limit.
  const Json unusable[] = {nullptr,
                           "",
                           "https://agency.test/logo.png",
                           dir.string(),
                           (dir / "missing.png").string(),
                           file("notes.txt", 5),
                           file("big.png", MAX_LOGO_BYTES + 1)};
  for (const auto& u : unusable) EXPECT_EQ(logo_uri(u), "") << dumps(u);
}

TEST(Limits, TopAndExamplesFromNumbersAndTexts) {
  // Numbers lose their fraction towards zero, so -2.9 gives -2, but text must be a whole number,
  // with spaces around it allowed.
  const std::pair<Json, std::optional<std::int64_t>> cases[] = {{25, 25},
                                                                {"25", 25},
                                                                {" -3 ", -3},
                                                                {2.9, 2},
                                                                {-2.9, -2},
                                                                {"2.5", std::nullopt},
                                                                {"ten", std::nullopt},
                                                                {Json::array(), std::nullopt}};
  for (const auto& [in, want] : cases) EXPECT_EQ(whole_number(in), want) << dumps(in);
  // Only one bracketed note at the very end goes, with the space before it; nested brackets leave
  // the title whole.
  const std::pair<const char*, const char*> titles[] = {
      {"Missing alt text (images)", "Missing alt text"},
      {"Two (a) (b)", "Two (a)"},
      {"Note (a) then words", "Note (a) then words"},
      {"Nested (a (b))", "Nested (a (b))"},
      {"Plain", "Plain"}};
  for (const auto& [in, want] : titles) EXPECT_EQ(without_note(in), want) << in;
}

}  // namespace
}  // namespace zelto::report
