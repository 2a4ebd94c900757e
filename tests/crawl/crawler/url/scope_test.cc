// The scope test: query drop, rewrite and lower case, then the limits,
// include, exclude and skipped file kinds.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "crawl/crawler/address/rewrite.h"
#include "crawl/crawler/address/scope.h"
#include "options_fixture.h"

namespace zelto::crawl {
namespace {

using Maybe = std::optional<std::string>;

// Pads a 13-character prefix with whole units until the byte length is reached. With the one-byte
// default the result is exact; a longer unit may overshoot, and a length under 13 returns the bare
// prefix.
std::string padded(std::size_t length, std::string_view unit = "a") {
  std::string out = "http://e.com/";
  while (out.size() < length) out += unit;
  return out;
}

// One call of wanted() with the command line it runs under. An empty expected value means the
// address is dropped; otherwise it holds the address as it comes out, which may differ from the
// one put in.
struct ScopeCase {
  const char* why;
  std::vector<std::string> options;
  std::string u;
  const char* kind;
  long long depth;
  Maybe expected;
};

// A pair around the limit of 100 used in the table. These strings have to stay above kCases:
// objects like these are built in the order they are defined, and the table copies them.
const std::string k100 = padded(100);
const std::string k101 = padded(101);
// 100 characters, 187 bytes: lengths count characters.
const std::string k100Accented = "http://e.com/" + [] {
  // The 13 characters of the prefix and 87 accented letters make 100. In UTF-8 each of those
  // letters takes two bytes, so a limit that counted bytes would drop the address.
  std::string s;
  for (int i = 0; i < 87; ++i) s += "\u00E9";
  return s;
}();

const ScopeCase kCases[] = {
    {"depth 0 still drops the query and lower-cases, but no limit applies",
     {"--drop-params", "--lowercase", "--exclude", ".", "--max-url-length", "5"},
     "http://e.com/A?x=1",
     "html",
     0,
     "http://e.com/a"},
    {"depth 0: skip does not apply",
     {"--skip", "pdf"},
     "http://e.com/a.pdf",
     "resource",
     0,
     "http://e.com/a.pdf"},
    {"drop_params cuts a page's query",
     {"--drop-params"},
     "http://e.com/p?x=1&y",
     "html",
     1,
     "http://e.com/p"},
    {"drop_params keeps a resource's query",
     {"--drop-params"},
     "http://e.com/p.css?v=1",
     "resource",
     1,
     "http://e.com/p.css?v=1"},
    {"length equal to the limit passes", {"--max-url-length", "100"}, k100, "html", 1, k100},
    {"one character over the limit", {"--max-url-length", "100"}, k101, "html", 1, std::nullopt},
    {"characters, not bytes", {"--max-url-length", "100"}, k100Accented, "html", 1, k100Accented},
    {"length counted after the query drop",
     {"--max-url-length", "14", "--drop-params"},
     "http://e.com/a?long-query",
     "html",
     1,
     "http://e.com/a"},
    {"two parameters pass max_query 2",
     {"--max-query", "2"},
     "http://e.com/?a=1&b=2",
     "html",
     1,
     "http://e.com/?a=1&b=2"},
    {"empty pieces do not count",
     {"--max-query", "2"},
     "http://e.com/?a=1&&b=2&",
     "html",
     1,
     "http://e.com/?a=1&&b=2&"},
    {"three parameters are too many",
     {"--max-query", "2"},
     "http://e.com/?a=1&b=2&c=3",
     "resource",
     1,
     std::nullopt},
    {"no query always passes",
     {"--max-query", "1"},
     "http://e.com/a&b&c",
     "html",
     1,
     "http://e.com/a&b&c"},
    {"depth equal to max_depth passes",
     {"--max-depth", "3"},
     "http://e.com/x",
     "html",
     3,
     "http://e.com/x"},
    {"deeper than max_depth", {"--max-depth", "3"}, "http://e.com/x", "html", 4, std::nullopt},
    {"max_depth 0 is no limit",
     {"--max-depth", "0"},
     "http://e.com/x",
     "html",
     50,
     "http://e.com/x"},
    {"include keeps a matching page",
     {"--include", "/blog/"},
     "http://e.com/blog/a",
     "html",
     1,
     "http://e.com/blog/a"},
    {"include drops other pages",
     {"--include", "/blog/"},
     "http://e.com/shop/a",
     "html",
     1,
     std::nullopt},
    {"include ignores resources",
     {"--include", "/blog/"},
     "http://e.com/i/a.png",
     "resource",
     1,
     "http://e.com/i/a.png"},
    {"include searches the host too",
     {"--include", "^http://e\\.com"},
     "http://e.com/x",
     "html",
     1,
     "http://e.com/x"},
    {"exclude drops pages",
     {"--exclude", "/private"},
     "http://e.com/private/a",
     "html",
     1,
     std::nullopt},
    {"exclude drops resources",
     {"--exclude", "/private"},
     "http://e.com/private/a.js",
     "resource",
     1,
     std::nullopt},
    {"exclude applies to other kinds",
     {"--exclude", "/private"},
     "http://e.com/private/",
     "sitemap",
     1,
     std::nullopt},
    {"skip pdf ignores case", {"--skip", "pdf"}, "http://e.com/a.PDF", "resource", 1, std::nullopt},
    {"skip pdf finds it in the query",
     {"--skip", "pdf"},
     "http://e.com/get?f=report.pdf",
     "resource",
     1,
     std::nullopt},
    {"skip never drops pages",
     {"--skip", "pdf"},
     "http://e.com/a.pdf",
     "html",
     1,
     "http://e.com/a.pdf"},
    {"media library image",
     {"--skip", "images"},
     "http://e.com/-/media/folder/name",
     "resource",
     1,
     std::nullopt},
    {"media library name directly under it",
     {"--skip", "images"},
     "http://e.com/-/media/name",
     "resource",
     1,
     "http://e.com/-/media/name"},
    {"media handler",
     {"--skip", "images"},
     "http://e.com/~/media/a/b/c.ashx?h=1",
     "resource",
     1,
     std::nullopt},
    {"jpeg with a query",
     {"--skip", "images"},
     "http://e.com/x.jpeg?w=1",
     "resource",
     1,
     std::nullopt},
    {"webp with a query",
     {"--skip", "images"},
     "http://e.com/x.webp?w",
     "resource",
     1,
     std::nullopt},
    {"skip js: .mjs", {"--skip", "js"}, "http://e.com/m.mjs", "resource", 1, std::nullopt},
    {"skip js: .js", {"--skip", "js"}, "http://e.com/a.js?v=2", "resource", 1, std::nullopt},
    {"skip js keeps .json",
     {"--skip", "js"},
     "http://e.com/a.json",
     "resource",
     1,
     "http://e.com/a.json"},
    {"css has no pattern here",
     {"--skip", "css"},
     "http://e.com/site.css",
     "resource",
     1,
     "http://e.com/site.css"},
    {"lower folds escapes of pages",
     {"--lowercase"},
     "http://e.com/A%2FB",
     "html",
     1,
     "http://e.com/a%2fb"},
    {"lower leaves resources",
     {"--lowercase"},
     "http://e.com/A.PNG",
     "resource",
     1,
     "http://e.com/A.PNG"},
    {"rules chain",
     {"--rewrite", "a=>b", "--rewrite", "b=>c"},
     "http://e.com/a",
     "html",
     1,
     "http://e.com/c"},
    {"rules run before include",
     {"--rewrite", "/old/=>/blog/", "--include", "/blog/"},
     "http://e.com/old/x",
     "html",
     1,
     "http://e.com/blog/x"},
};

// Inherits the reset around each test, which matters because wanted() takes its rules from the
// global options and not from arguments.
class ScopeTest : public OptionsTest {};

TEST_F(ScopeTest, KeepsOrDropsByTheOptions) {
  for (const auto& c : kCases) {
    // command_line() starts with a reset, so the options of one row cannot leak into the next.
    command_line(c.options);
    EXPECT_EQ(wanted(c.u, c.kind, c.depth), c.expected) << c.why;
  }
}

TEST_F(ScopeTest, WithoutOptionsEveryAddressPassesUnchanged) {
  command_line({});
  // Capital letters, the query, a depth of 5 and a pdf resource pass untouched: nothing is
  // normalised or dropped unless an option asks for it.
  EXPECT_EQ(wanted("http://e.com/A?b=1", "html", 5), "http://e.com/A?b=1");
  EXPECT_EQ(wanted("http://e.com/a.pdf", "resource", 5), "http://e.com/a.pdf");
}

TEST_F(ScopeTest, LiveChangesApplyFromTheNextAddress) {
  command_line({});
  // The optional is tested for having a value. The same address is asked twice, so the changed
  // answer can come from add_exclusion() alone.
  EXPECT_TRUE(wanted("http://e.com/cal/2024", "html", 1));
  add_exclusion("/cal/");
  EXPECT_FALSE(wanted("http://e.com/cal/2024", "html", 1));
}

// A hostile page can link an address of many kilobytes; a pattern with
// catastrophic backtracking gives up at the match limit instead of
// stalling the crawl, and counts as not found.
TEST_F(ScopeTest, HostileAddressesCannotStallPatterns) {
  command_line({"--exclude", "(a+)+b"});
  // There is no b in this address, so the nested repeats could try an exponential number of ways
  // to split the 3000 letters. Giving up counts as no match, so the exclude does not drop the
  // page.
  std::string hostile = "http://e.com/" + std::string(3000, 'a') + "!";
  EXPECT_EQ(wanted(hostile, "html", 1), hostile);
  // Here a b does end the address, and a full search could match. It lies behind 200,000 letters,
  // past the part that is searched, so the page is kept.
  std::string huge = "http://e.com/" + std::string(200000, 'a') + "b";
  EXPECT_EQ(wanted(huge, "html", 1), huge) << "only the first part of a huge address is searched";
}

TEST(FileKind, HoldsImagesScriptsAndPdfInOrder) {
  // The size is asserted first because the next lines index the list.
  ASSERT_EQ(FILE_KIND.size(), 3u);
  EXPECT_EQ(FILE_KIND[0].name, "images");
  EXPECT_EQ(FILE_KIND[1].name, "js");
  EXPECT_EQ(FILE_KIND[2].name, "pdf");
  // Compares addresses: IMG_RX is the very pattern object in the list, not a second copy that
  // could drift from it.
  EXPECT_EQ(&IMG_RX, &FILE_KIND[0].pattern);
  // A kind without a pattern gives a null pointer, so callers have to test the result before using
  // it.
  EXPECT_EQ(file_kind_pattern("css"), nullptr);
  for (const char* image : {"/a.png", "/a.JPG", "/a.jfif?x", "/a.tif", "/a.heic", "/a.svg"})
    EXPECT_TRUE(IMG_RX.test(std::string("http://e.com") + image)) << image;
  // The extension needs its dot and has to be followed by the end of the address or a "?". A
  // longer ending such as .pngx or a "#" is no match.
  for (const char* other : {"/a.pngx", "/a.png#x", "/png", "/a.js"})
    EXPECT_FALSE(IMG_RX.test(std::string("http://e.com") + other)) << other;
}

class RewriteTest : public OptionsTest {};

TEST_F(RewriteTest, MovedBringsTheFormerHostIntoTheSite) {
  // The rule turns the old host into the site's own host, and since the result lies inside the
  // site, moved() returns it. The third host matches no rule, and the last address is on the site
  // already; both come back unchanged.
  command_line({"--rewrite", "^https?://old\\.example/=>https://new.example/"});
  const char* root = "new.example";
  EXPECT_EQ(moved("http://old.example/a", "html", root), "https://new.example/a");
  EXPECT_EQ(moved("http://third.example/a", "html", root), "http://third.example/a");
  EXPECT_EQ(moved("https://new.example/a", "html", root), "https://new.example/a");
  EXPECT_EQ(moved("http://old.example/a.css", "resource", root), "http://old.example/a.css")
      << "resources are never rewritten";
}

TEST_F(RewriteTest, MovedKeepsARewriteThatStaysOffSite) {
  command_line({"--rewrite", "old=>other"});
  EXPECT_EQ(moved("http://old.example/a", "html", "new.example"), "http://old.example/a");
}

TEST_F(RewriteTest, MovedWithoutRulesChangesNothing) {
  command_line({});
  EXPECT_EQ(moved("http://old.example/A", "html", "new.example"), "http://old.example/A");
}

TEST_F(RewriteTest, ReplacesEveryMatchIncludingEmptyOnes) {
  command_line({"--rewrite", "x*=>-"});
  // x* also matches the empty text. It matches before a and before b, then the x itself, then
  // emptily before d and at the end. Five replacements give "-a-b--d-"; the double dash is the x
  // followed by the empty match right behind it.
  EXPECT_EQ(rewrite_address("abxd"), "-a-b--d-");
  // A named and a numbered reference in one replacement. Both number and word pairs are swapped,
  // so the search goes on behind the first match.
  command_line({"--rewrite", R"(/(\d+)/(?P<slug>[a-z]+)=>/\g<slug>/\1)"});
  EXPECT_EQ(rewrite_address("http://e.com/12/ab/34/cd"), "http://e.com/ab/12/cd/34");
}

TEST(FoldCase, UsesTheFullLowerCaseMapping) {
  // U+0130 becomes two code points, i and U+0307, so folded text can be longer than its source.
  // The letters of an escape are folded like other letters, which turns %2F into %2f.
  EXPECT_EQ(fold_case("HTTP://E.COM/%2F\u00C9\u0130"), "http://e.com/%2f\u00E9i\u0307");
}

}  // namespace
}  // namespace zelto::crawl
