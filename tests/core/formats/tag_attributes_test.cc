// Crowded start tags cut down before a parser reads them: pages of
// ordinary tags pass untouched, a crowded tag keeps its first attributes,
// the first of each name the readers look up and its last one, and the
// text of scripts is never changed.
#include "core/tag_attributes.h"

#include <gtest/gtest.h>

#include <string>

namespace zelto {
namespace {

// n attributes " a<i>=v" of distinct names, numbered from `from`.
std::string many(std::size_t n, std::size_t from = 0) {
  std::string out;
  for (std::size_t i = from; i < from + n; ++i) out += " a" + std::to_string(i) + "=v";
  return out;
}

// How many times needle occurs in text.
std::size_t count(std::string_view text, std::string_view needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1))
    ++n;
  return n;
}

TEST(TagAttributes, TextWithoutACrowdedTagIsLeftAsItIs) {
  const struct {
    std::string text;
    Markup markup;
    const char* what;
  } cases[] = {
      {"<p class=x>hi</p>", Markup::html, "a plain page"},
      {"<div" + many(kMaxTagAttributes) + ">", Markup::html, "a tag at the bound"},
      {"<script>var s = '<a" + many(kMaxTagAttributes + 10) + ">';</script>", Markup::html,
       "a crowded tag in a script's text"},
      {"<style>/* <b" + many(kMaxTagAttributes + 10) + "> */</style>", Markup::html,
       "a crowded tag in a style's text"},
      {"< a" + many(kMaxTagAttributes + 10) + ">", Markup::html,
       "a \"<\" and a space opens no tag"},
      {"<urlset" + many(kMaxTagAttributes) + "><url><loc>/</loc></url></urlset>", Markup::xml,
       "a sitemap tag at the bound"},
      {"", Markup::html, "nothing"},
  };
  for (const auto& c : cases) EXPECT_FALSE(bounded_attributes(c.text, c.markup)) << c.what;
}

TEST(TagAttributes, ACrowdedTagKeepsItsFirstAttributesTheNamesReadAndItsLast) {
  const std::string text = "<p>before</p><A" + many(kMaxTagAttributes) +
                           many(1000, kMaxTagAttributes) + " HREF=\"/kept\" href=/second" +
                           many(1000, 5000) + " content='x > y' class=late last>after";
  auto out = bounded_attributes(text, Markup::html);
  ASSERT_TRUE(out);
  std::string expected = "<p>before</p><A" + many(kMaxTagAttributes) +
                         " HREF=\"/kept\" content='x > y' class=late last>after";
  EXPECT_EQ(*out, expected);
}

TEST(TagAttributes, OnlyTheCrowdedTagsChange) {
  const std::string crowded = "<img" + many(kMaxTagAttributes + 1) + " alt=\"a b\"/>";
  const std::string text = "<html lang=en><body>" + crowded + "<a href=/x>x</a>" + crowded +
                           "<!-- <b> --></body></html>";
  auto out = bounded_attributes(text, Markup::html);
  ASSERT_TRUE(out);
  const std::string cut = "<img" + many(kMaxTagAttributes) + " alt=\"a b\"/>";
  EXPECT_EQ(*out,
            "<html lang=en><body>" + cut + "<a href=/x>x</a>" + cut + "<!-- <b> --></body></html>");
}

TEST(TagAttributes, ShapesOfHostileTagsAreBoundedWhereverTheyStand) {
  const std::string crowd = many(3 * kMaxTagAttributes);
  const struct {
    std::string text;
    Markup markup;
    std::string_view kept;  // text that must come through whole
    const char* what;
  } cases[] = {
      {"<div" + crowd + ">text", Markup::html, ">text", "a plain tag"},
      {"<!-- <div" + crowd + " --> <p>after</p>", Markup::html, " --> <p>after</p>",
       "a comment that looks like a crowded tag keeps its end"},
      {"<script/><div" + crowd + ">", Markup::html, "<script/>",
       "a script closed in its tag opens no script text"},
      {"<script></script><div" + crowd + ">", Markup::html, "</script>", "after a script"},
      {"<SCRIPT>x</ScRiPt ><div" + crowd + ">", Markup::html, "</ScRiPt >",
       "a script ended in other letter case"},
      {"<div" + crowd + " title=\"never closed", Markup::html, "title=\"never closed",
       "a value whose quote never closes"},
      {"<div\t" + crowd + "\n/>", Markup::html, "\n/>", "tabs and a self-closing end"},
      {"<x:url" + crowd + "/>", Markup::xml, "/>", "an XML element with a prefix"},
      {"<![CDATA[<loc" + crowd + " ]]>", Markup::xml, " ]]>", "a CDATA section keeps its end"},
  };
  for (const auto& c : cases) {
    auto out = bounded_attributes(c.text, c.markup);
    ASSERT_TRUE(out) << c.what;
    EXPECT_LE(count(*out, "=v"), kMaxTagAttributes + 1) << c.what;  // the last one too
    EXPECT_NE(out->find(c.kept), std::string::npos) << c.what << ": " << out->substr(0, 80);
  }
}

TEST(TagAttributes, XmlNamesKeepTheirCase) {
  const std::string text = "<link" + many(kMaxTagAttributes) + " HREF=/upper href=/lower end>";
  auto out = bounded_attributes(text, Markup::xml);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->find("HREF"), std::string::npos);
  EXPECT_NE(out->find("href=/lower"), std::string::npos);
}

// Past the bound, every ARIA state and property and contenteditable are
// kept, so the accessibility checks read what a browser's tree holds.
TEST(TagAttributes, AriaNamesAndContentEditablePastTheBoundAreKept) {
  const char* kept[] = {"aria-checked=true",    "aria-level=2",       "aria-valuenow=5",
                        "aria-expanded=false",  "aria-controls=menu", "aria-selected=true",
                        "contenteditable=true", "ARIA-PRESSED=true"};
  std::string text = "<div" + many(300);
  for (const char* k : kept) text += std::string(" ") + k;
  text += many(10, 1000) + " role=slider>";
  auto out = bounded_attributes(text, Markup::html);
  ASSERT_TRUE(out);
  for (const char* k : kept) EXPECT_NE(out->find(k), std::string::npos) << k;
  EXPECT_NE(out->find("role=slider"), std::string::npos);
  EXPECT_EQ(out->find("aria-unknown"), std::string::npos);
}

// A workbook's cells and relationships keep the attributes the reader
// looks up past the bound.
TEST(TagAttributes, WorkbookNamesPastTheBoundAreKept) {
  const std::string text =
      "<row" + many(300) + " r=\"7\" t=\"s\" s=\"2\" r:id=\"rId1\" Target=\"x\" last=1>";
  auto out = bounded_attributes(text, Markup::xml);
  ASSERT_TRUE(out);
  for (const char* k : {" r=\"7\"", " t=\"s\"", " s=\"2\"", " r:id=\"rId1\"", " Target=\"x\""}) {
    EXPECT_NE(out->find(k), std::string::npos) << k;
  }
}

// The text as a stream hands on, piece by piece, what bounded_attributes
// gives for the whole, wherever the pieces are cut: inside a name, a
// quoted value, a script's end tag or right after a "<".
TEST(BoundedStream, HandsOnWhatTheWholeTextGives) {
  const std::string crowd = many(kMaxTagAttributes + 40);
  const struct {
    std::string text;
    Markup markup;
  } cases[] = {
      {"<p>a</p><div" + crowd + " title='x > y'>b</div><a href=/x>x</a><", Markup::html},
      {"<script>'<b" + crowd + ">'</script><i" + crowd + ">", Markup::html},
      {"<?xml version=\"1.0\"?><row" + crowd + " r=\"1\"><c r=\"A1\"/></row><!-- <b -->",
       Markup::xml},
      {"<div" + crowd + " title=\"never closed", Markup::html},
      {"plain text and <b>ordinary</b> tags", Markup::html},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> whole = bounded_attributes(c.text, c.markup);
    const std::string expected = whole ? *whole : c.text;
    for (std::size_t piece : {1u, 2u, 3u, 7u, 64u, 1000u, 100000u}) {
      BoundedStream stream(c.markup);
      std::string out;
      for (std::size_t at = 0; at < c.text.size(); at += piece) {
        stream.push(std::string_view(c.text).substr(at, piece), out);
      }
      stream.finish(out);
      EXPECT_EQ(out, expected) << "pieces of " << piece << ": " << c.text.substr(0, 40);
    }
  }
}

}  // namespace
}  // namespace zelto
