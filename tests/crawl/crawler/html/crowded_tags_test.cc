// Tags of many thousands of attributes: wherever such a tag stands, the
// tree libxml2 builds holds no element of more attributes than the bound
// allows (the count libxml2's reading of a tag costs the square of), and
// what the page's readers look up on it still comes through.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/tag_attributes.h"
#include "crawl/crawler/html/extract.h"
#include "crawl/crawler/html/html.h"
#include "crawl/crawler/sitemaps/sitemap_sax.h"

namespace zelto::crawl {
namespace {

// The names run from d0 to d19999. They have to differ, since the parser keeps a repeated name
// once, and a run of equal names would leave a tag of one attribute.
constexpr std::size_t kCrowd = 20000;
// The bound and the names kept past it once each.
constexpr std::size_t kMostKept = kMaxTagAttributes + 80;

// n attributes of distinct names, their values quoted as XML needs.
std::string many(std::size_t n) {
  std::string out;
  // The reservation is an estimate, not a limit: an attribute with a five-digit number, such as
  // d12345="1" with its leading space, takes 11 bytes, and the string grows past the reserve when
  // it must.
  out.reserve(n * 10);
  for (std::size_t i = 0; i < n; ++i) out += " d" + std::to_string(i) + "=\"1\"";
  return out;
}

// Takes the maximum over the whole tree, not the count of one named element, because in malformed
// pages the parser decides which element, if any, receives the crowd. A tree without attributes
// gives 0.
std::size_t most_attributes(const Doc& doc) {
  std::size_t most = 0;
  for (const Node& n : doc.root().iter()) most = std::max(most, n.attrs().size());
  return most;
}

TEST(CrowdedTags, NoElementOfTheTreeHoldsMoreThanTheBound) {
  const std::string crowd = many(kCrowd);
  const struct {
    std::string page;
    const char* what;
  } cases[] = {
      {"<html><body><div" + crowd + ">x</div></body></html>", "a div in the body"},
      {"<html><head><meta" + crowd + "></head></html>", "a meta in the head"},
      {"<HTML><BODY><DIV" + crowd + ">x</DIV>", "upper case"},
      {"<p><!x <div" + crowd + ">", "after a \"<!\" that opens no comment"},
      {"<p></x <div" + crowd + ">", "inside an end tag"},
      {"<p><?pi <div" + crowd + " ?>", "inside a processing instruction"},
      {"<!-- x --!> <div" + crowd + ">", "after a comment ended as a browser ends one"},
      {"<p><!-- never closed <div" + crowd + ">", "inside a comment that never closes"},
      {"<script/><div" + crowd + ">", "after a script closed in its tag"},
      {"<script>\x01\x02<div" + crowd + "></script>", "in a script of control characters"},
      {"<title><div" + crowd + "></title>", "in a title"},
      {"<textarea><div" + crowd + "></textarea>", "in a textarea"},
      {"<div a=b\"c" + crowd + ">", "after an unquoted value holding a quote"},
      {"<div" + crowd + crowd + ">", "the same names twice"},
      {"<a" + crowd + "><b" + crowd + "><i" + crowd + ">", "three crowded tags"},
  };
  // The check is an upper limit only, so a page whose crowd becomes text or is dropped passes as
  // well. That the wanted attributes survive is left to the next test.
  for (const auto& c : cases) {
    Doc doc = parse_html(c.page);
    EXPECT_LE(most_attributes(doc), kMostKept) << c.what;
  }
}

TEST(CrowdedTags, WhatTheReadersLookUpComesThrough) {
  const std::string crowd = many(kCrowd);
  // In each crowded tag the attributes that matter stand after the 20,000 others, so cutting the
  // tag at the first kMaxTagAttributes would lose them. They survive only if the names the readers
  // look up are kept wherever they stand.
  const std::string page =
      "<html><head><title>Crowded</title>"
      "<meta" +
      crowd +
      " name=description content=\"Tea and cakes\">"
      "<link" +
      crowd +
      " rel=alternate hreflang=de href=/de>"
      "<link" +
      crowd +
      " rel=canonical href=/>"
      "</head><body><h1" +
      crowd + ">Tea</h1><a" + crowd + " href=/cakes rel=nofollow>Cakes</a><img" + crowd +
      " src=/cake.png alt=\"A cake\"></body></html>";
  PageRecord rec = extract("http://site.test/", page, "text/html");
  EXPECT_EQ(rec.title, "Crowded");
  EXPECT_EQ(rec.description, "Tea and cakes");
  EXPECT_EQ(rec.canonical, "http://site.test/");
  EXPECT_EQ(rec.h1, "Tea");
  ASSERT_EQ(rec.links.size(), 1u);
  EXPECT_EQ(rec.links[0].target, "http://site.test/cakes");
  EXPECT_EQ(rec.links[0].rel, "nofollow");
  EXPECT_EQ(rec.alternates, std::vector<std::string>{"http://site.test/de"});
  // The alt text is looked up in the tree itself. XPath's string() of a missing attribute is the
  // empty string, so a lost alt shows as a mismatch here.
  Doc doc = parse_html(page);
  EXPECT_EQ(doc.root().xpath_string("string(//img/@alt)"), "A cake");
}

TEST(CrowdedTags, ASitemapOfCrowdedTagsIsReadWhole) {
  const std::string crowd = many(kCrowd);
  const std::string map = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><urlset" + crowd +
                          " xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"><url" + crowd +
                          "><loc>http://site.test/a</loc><lastmod" + crowd +
                          ">2026-01-02</lastmod></url><url><loc>http://site.test/b</loc></url>"
                          "</urlset>";
  std::string declared16 = map;
  // The first "UTF-8" in the map is the one in the XML declaration, so the declared encoding
  // agrees with the bytes built below.
  declared16.replace(map.find("UTF-8"), 5, "UTF-16");
  std::string utf16 = "\xFF\xFE";
  // Widening by a zero byte is valid UTF-16LE only because the map is pure ASCII: "<" becomes 3C
  // 00. The two bytes FF FE in front are the little-endian byte order mark.
  for (char c : declared16) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  // The cast gives both list elements the same pointer type, which the braced list needs.
  // Iterating over pointers also lets the trace below tell the two bodies apart by address.
  for (const std::string* body : {&map, static_cast<const std::string*>(&utf16)}) {
    Sitemap s;
    read_xml_sitemap(*body, "http://site.test/sitemap.xml", 10, s);
    SCOPED_TRACE(body == &map ? "UTF-8" : "UTF-16");
    EXPECT_EQ(s.error, "");
    EXPECT_EQ(s.kind, "urlset");
    EXPECT_EQ(s.urls, (std::vector<std::string>{"http://site.test/a", "http://site.test/b"}));
    ASSERT_EQ(s.lastmods.size(), 1u);
    EXPECT_EQ(s.lastmods[0].second, "2026-01-02");
  }
}

}  // namespace
}  // namespace zelto::crawl
