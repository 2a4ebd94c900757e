// The hostile pages of the test kit: every link a browser sees is kept,
// whatever the nesting or the NUL bytes, and a page can be given up
// part-way when the crawl stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "crawl/crawler/html/extract.h"
#include "crawl/crawler/html/html.h"
#include "hostile_pages.h"

namespace zelto::crawl {
namespace {

using zelto::testkit::hostile_pages;
using zelto::testkit::wide_class_page;

constexpr std::string_view kOrigin = "http://site.test";

std::vector<std::string> paths(const PageRecord& page) {
  std::vector<std::string> out;
  for (const LinkRecord& link : page.links) out.push_back(link.target.substr(kOrigin.size()));
  return out;
}

std::vector<std::string> anchors(const PageRecord& page) {
  std::vector<std::string> out;
  for (const LinkRecord& link : page.links) out.push_back(link.anchor);
  return out;
}

// UTF-16LE with a byte-order mark, for ASCII text.
std::string utf16le(std::string_view text) {
  std::string out = "\xFF\xFE";
  for (char c : text) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

TEST(HostilePages, KeepEveryLinkABrowserSees) {
  for (const auto& c : hostile_pages()) {
    PageRecord page = extract(std::string(kOrigin) + c.path, c.body, "text/html");
    EXPECT_EQ(paths(page), c.links) << c.what;
    if (!c.anchors.empty()) {
      EXPECT_EQ(anchors(page), c.anchors) << c.what;
    }
    EXPECT_EQ(page.title, "Hostile") << c.what;
  }
}

TEST(HostilePages, ANulCharacterOfAUtf16PageIsDroppedLikeANulByte) {
  const std::string text =
      std::string("<html><body><a href=\"/u/1\">one</a>") + '\0' + "<a href=\"/u/2\">two</a>";
  PageRecord page =
      extract("http://site.test/", utf16le(text), "text/html", "text/html; charset=utf-16");
  EXPECT_EQ(paths(page), (std::vector<std::string>{"/u/1", "/u/2"}));
}

TEST(HostilePages, ANulInsideAnAddressReadsAsTheReplacementCharacter) {
  std::string body = std::string("<a href=\"/n") + '\0' + "x\">n</a>";
  PageRecord page = extract("http://site.test/", body, "text/html");
  EXPECT_EQ(paths(page), (std::vector<std::string>{"/n%EF%BF%BDx"}));
}

TEST(HostilePages, LinksDeeperThanABrowserNestsKeepTheirPosition) {
  for (std::size_t depth : {0, 300, 600, 3000}) {
    PageRecord page = extract("http://site.test/", wide_class_page(5, 200, depth), "text/html");
    ASSERT_EQ(page.links.size(), 5u) << depth;
    for (const LinkRecord& link : page.links) EXPECT_EQ(link.pos, "menu") << depth;
  }
}

// Past the deepest level, an element is set beside its parent, which still
// ends in the text before it: the text after the element joins that text
// whole (libxml2 once grew it by a length it keeps for elements, writing
// past the node's end).
TEST(HostilePages, TextAroundElementsPastTheDeepestLevelIsWhole) {
  const struct {
    std::string inside;
    std::string text;  // the deepest element's own text
  } kCases[] = {
      {"one <b></b>two ", "one two "},
      {"one <b></b><i></i>two <u><s></s></u>three ", "one two three "},
      {"w <b></b>w <b></b>w ", "w w w "},
      {"one <b>in</b>two ", "one two "},
  };
  for (const auto& c : kCases) {
    std::string body = "<html><body>";
    for (int i = 0; i < 600; ++i) body += "<div>x ";
    body += "<p>" + c.inside;
    Doc doc = parse_html(body);
    std::vector<Node> deepest = doc.root().xpath("//p");
    ASSERT_EQ(deepest.size(), 1u) << c.inside;
    EXPECT_EQ(deepest[0].text(), c.text) << c.inside;
  }
}

// Links that never close wrap the rest of the page; each anchor is still
// the link's whole text, trimmed, cut to 200 code points.
TEST(HostilePages, AnchorsOfLinksThatWrapThePageAreTheirCutText) {
  std::string body = "<body>";
  for (int i = 0; i < 1500; ++i) {
    body += "<span><a href=\"/w/" + std::to_string(i) + "\">  \u00E9l" + std::to_string(i) +
            (i % 7 == 0 ? "<br>" : " ");
  }
  body += std::string(300, ' ') + "</body>";
  PageRecord page = extract("http://site.test/", body, "text/html");
  Doc doc = parse_html(body);
  std::vector<Node> links = doc.root().xpath("//a[@href]");
  ASSERT_EQ(page.links.size(), links.size());
  ASSERT_EQ(links.size(), 1500u);
  for (Node br : doc.root().iter("br")) br.set_tail(" " + br.tail());
  for (std::size_t i = 0; i < links.size(); ++i) {
    std::string whole = zelto::strip(links[i].text_content());
    std::string cut;
    std::size_t count = 0;
    for (std::size_t k = 0; k < whole.size() && count <= 200; ++k) {
      if ((static_cast<unsigned char>(whole[k]) & 0xC0) != 0x80 && ++count > 200) break;
      cut.push_back(whole[k]);
    }
    EXPECT_EQ(page.links[i].anchor, cut) << i;
  }
}

TEST(HostilePages, AStopRequestGivesThePageUpPartWay) {
  const std::string body = wide_class_page(3000, 100);
  const struct {
    int yes_after;  // asks answered no before the first yes; -1: never yes
    bool stopped;
  } kCases[] = {{-1, false}, {0, true}, {3, true}, {8, true}};
  for (const auto& c : kCases) {
    int asked = 0;
    StopRequest stop = [&] { return c.yes_after >= 0 && asked++ >= c.yes_after; };
    if (c.stopped) {
      EXPECT_THROW(extract("http://site.test/", body, "text/html", "", stop), PageStopped)
          << c.yes_after;
    } else {
      EXPECT_EQ(extract("http://site.test/", body, "text/html", "", stop).links.size(), 3000u);
    }
  }
}

}  // namespace
}  // namespace zelto::crawl
