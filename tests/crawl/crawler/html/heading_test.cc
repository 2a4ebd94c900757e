// The words of headings: each heading's own permalinks left out, whatever
// headings it holds or is held by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crawl/crawler/html/heading.h"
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

}  // namespace
}  // namespace zelto::crawl
