// The words of headings: each heading's own permalinks left out, whatever
// headings it holds or is held by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crawl/crawler/html/heading.h"
#include "crawl/crawler/html/heading_capped.h"
#include "crawl/crawler/html/html.h"

namespace zelto::crawl {
namespace {

std::vector<std::string> words_of_each(const std::string& body, const std::string& path) {
  Doc doc = parse_html("<html><body>" + body + "</body></html>");
  std::vector<std::string> out;
  for (const Node& h : doc.root().xpath(path)) out.push_back(heading_words(h));
  return out;
}

// Headings never closed: each holds the ones after it. A link to a
// heading's own id is that heading's permalink only: the heading around it
// keeps it, when the id is another's.
TEST(HeadingWords, EachNestedHeadingLeavesOutItsOwnPermalinks) {
  const std::string page =
      "<div><h2 id=a>One <a href='#a'>up</a>"
      "<div><h2 id=' b '>Two <a href=' #b'>x</a> <a href='#a'>back</a> "
      "<a class='x headerlink' href='#elsewhere'>link</a>"
      "<div><h2>Three <a href='#'> \u00a7 </a> <a href='#'>top</a> <a href='#'><b>#</b></a>"
      "<a href='/a'>\u00b6</a>\u200b";
  EXPECT_EQ(words_of_each(page, "//h2"),
            (std::vector<std::string>{"One Two x Three top \u00b6", "Two back Three top \u00b6",
                                      "Three top \u00b6"}));
}

// The marks are whole texts: a link to "#" holding more than a mark stays.
TEST(HeadingWords, ALinkHoldingMoreThanAMarkStays) {
  EXPECT_EQ(words_of_each("<h2>A <a href='#'>\u00b6 \u00b6</a> <a href='#'>#1</a> "
                          "<a href='#'>\u00a7<i>x</i></a></h2>",
                          "//h2"),
            (std::vector<std::string>{"A \u00b6 \u00b6 #1 \u00a7x"}));
}

// A heading inside its own permalink, or inside a mark link, has no words;
// inside another link it keeps them.
TEST(HeadingWords, AHeadingInsideAPermalinkHasNoWords) {
  EXPECT_EQ(words_of_each("<a href='#c'><span id=c>Inside</span></a>"
                          "<a href='#d'><span id=c>Kept</span></a>"
                          "<a class=headerlink href='#d'><span>Sphinx</span></a>",
                          "//span"),
            (std::vector<std::string>{"", "Kept", ""}));
}

// Past the depth the parser nests to, headings stand beside one another,
// each still with its words.
TEST(HeadingWords, HeadingsPastTheDeepestNestingKeepTheirWords) {
  const int n = 600;
  std::string page, all;
  for (int i = 0; i < n; ++i) {
    page += "<div><h2 id=h" + std::to_string(i) + ">h" + std::to_string(i) + " <a href='#h" +
            std::to_string(i) + "'>\u00b6</a>";
    all += (i ? " h" : "h") + std::to_string(i);
  }
  auto words = words_of_each(page, "//h2");
  ASSERT_EQ(words.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(words.front(), all);
  EXPECT_EQ(words[1], all.substr(3));
  EXPECT_EQ(words.back(), "h599");
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(words[i].rfind("h" + std::to_string(i), 0), 0u) << i;
  }
}

// The walk climbs back out of elements nested at any depth: the words after
// them are the heading's too.
TEST(HeadingWords, WordsAfterNestedElementsStay) {
  struct Case {
    const char* html;
    const char* words;
  } cases[] = {
      {"<h2>Tea <span>green</span> guide</h2>", "Tea green guide"},
      {"<h2>Tea <span><b>green</b></span> guide</h2>", "Tea green guide"},
      {"<h2>Tea <span><b><i>green</i></b></span> guide</h2>", "Tea green guide"},
      {"<h2>Tea <span><b></b></span> guide</h2>", "Tea guide"},
      {"<h2><span><b>Tea</b></span><span><b> guide</b></span> now</h2>", "Tea guide now"},
      {"<h2>Tea <span><a href='#'>\u00b6</a></span> guide</h2>", "Tea guide"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(words_of_each(c.html, "//h2"), std::vector<std::string>{c.words}) << c.html;
}

// A capped reading keeps the first characters of the words, counted as
// characters, and agrees with the whole reading up to them.
TEST(HeadingWords, ACappedReadingKeepsTheFirstCharacters) {
  struct Case {
    const char* html;
    std::size_t most;
    const char* words;
  } cases[] = {
      {"<h2>Tea guide</h2>", 100, "Tea guide"},      {"<h2>Tea guide</h2>", 3, "Tea"},
      {"<h2>Tea   guide</h2>", 5, "Tea g"},          {"<h2>Th\u00e9 vert</h2>", 3, "Th\u00e9"},
      {"<h2>Tea <b>green</b> guide</h2>", 4, "Tea"},
  };
  for (const Case& c : cases) {
    Doc doc = parse_html(std::string("<html><body>") + c.html + "</body></html>");
    EXPECT_EQ(heading_words(doc.root().xpath("//h2").front(), c.most), c.words) << c.html;
  }
}

// Unclosed headings each hold the rest of the page; a capped reading of
// each keeps its cap, so the page's headings cost their cap each, not the
// page each.
TEST(HeadingWords, UnclosedHeadingsReadCappedKeepTheirCap) {
  std::string page;
  for (int i = 0; i < 2000; ++i) page += "<div><h2>heading " + std::to_string(i) + " ";
  Doc doc = parse_html("<html><body>" + page + "</body></html>");
  std::size_t kept = 0;
  const auto all = doc.root().xpath("//h2");
  for (const Node& h : all) {
    const std::string w = heading_words(h, 40);
    EXPECT_LE(w.size(), 40u);
    kept += w.size();
  }
  EXPECT_EQ(heading_words(all.front(), 40), "heading 0 heading 1 heading 2 heading 3");
  EXPECT_LE(kept, all.size() * 40);
}

}  // namespace
}  // namespace zelto::crawl
