// Markup a browser never sees: a page or a sitemap that declares UTF-7 (or
// EBCDIC) is read in the default encoding, as browsers read it, so nothing
// encoded in that form (a robots meta, a canonical, a link, a sitemap
// entry, a crowded tag) reaches the crawl; and a sitemap's document type
// adds no attribute to its entries.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "crawl/crawler/html/charset.h"
#include "crawl/crawler/html/extract.h"
#include "crawl/crawler/sitemaps/sitemap_sax.h"
#include "largest_xml_block.h"
#include "utf7_markup.h"

namespace zelto::crawl {
namespace {

std::vector<std::string> targets(const PageRecord& page) {
  std::vector<std::string> out;
  for (const LinkRecord& link : page.links) out.push_back(link.target);
  return out;
}

TEST(EncodedMarkup, APageInAnEncodingBrowsersDoNotKnowHidesNothing) {
  const std::string hidden = testkit::utf7_markup(
      "<meta name=robots content=noindex><link rel=canonical href=http://other.test/>"
      "<a href=/hidden>hidden</a>");
  const struct {
    std::string declares;
    std::string content_type;
  } cases[] = {
      {"<meta charset=\"utf-7\">", "text/html"},
      {"<meta http-equiv=Content-Type content=\"text/html; charset=UTF-7\">", "text/html"},
      {"", "text/html; charset=utf-7"},
      {"<meta charset=IBM037>", "text/html"},
  };
  for (const auto& c : cases) {
    const std::string page = "<html><head>" + c.declares + "<title>Shown</title>" + hidden +
                             "</head><body><a href=/shown>shown</a></body></html>";
    EXPECT_EQ(html_encoding(page, c.content_type), "utf-8") << c.declares << c.content_type;
    PageRecord rec = extract("http://site.test/", page, "text/html", c.content_type);
    EXPECT_EQ(rec.robots, "") << c.declares << c.content_type;
    EXPECT_EQ(rec.canonical, "") << c.declares << c.content_type;
    EXPECT_EQ(targets(rec), std::vector<std::string>{"http://site.test/shown"})
        << c.declares << c.content_type;
  }
}

TEST(EncodedMarkup, ASitemapInUtf7ListsNothingEncoded) {
  const std::string map = "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" +
                          testkit::utf7_markup(
                              "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
                              "<url><loc>http://site.test/hidden</loc></url></urlset>");
  Sitemap s;
  read_xml_sitemap(map, "http://site.test/sitemap.xml", 10, s);
  EXPECT_TRUE(s.urls.empty());
  EXPECT_EQ(s.count, 0u);
  EXPECT_EQ(s.kind, "unknown");
  // Plain markup under the same declaration is read as UTF-8.
  Sitemap plain;
  read_xml_sitemap(
      "<?xml version=\"1.0\" encoding=\"UTF-7\"?><urlset><url><loc>"
      "http://site.test/a</loc></url></urlset>",
      "http://site.test/sitemap.xml", 10, plain);
  EXPECT_EQ(plain.urls, std::vector<std::string>{"http://site.test/a"});
}

// An Atom feed whose document type gives every link rel="enclosure": the
// first link of the entry, with no rel of its own, is still its address.
TEST(EncodedMarkup, ASitemapsDocumentTypeAddsNoAttribute) {
  std::string dtd = "<!DOCTYPE feed [<!ATTLIST link rel CDATA \"enclosure\">";
  for (int i = 0; i < 2000; ++i) dtd += "<!ATTLIST entry d" + std::to_string(i) + " CDATA \"1\">";
  dtd += "]>";
  const std::string feed = "<?xml version=\"1.0\"?>" + dtd +
                           "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry>"
                           "<link href=\"http://site.test/first\"/>"
                           "<link rel=\"alternate\" href=\"http://site.test/second\"/>"
                           "</entry></feed>";
  Sitemap s;
  read_xml_sitemap(feed, "http://site.test/feed.xml", 10, s);
  EXPECT_EQ(s.kind, "feed");
  EXPECT_EQ(s.urls, std::vector<std::string>{"http://site.test/first"});
}

std::size_t largest_block_reading(const std::string& map, Sitemap& s) {
  return testkit::largest_xml_block(
      [&] { read_xml_sitemap(map, "http://site.test/sitemap.xml", 10, s); });
}

TEST(EncodedMarkup, TheSitemapReaderNeverHandsTheParserACrowdedTag) {
  std::string crowd, twin;
  for (int i = 0; i < 60000; ++i) {
    crowd += " d" + std::to_string(i) + "=\"1\"";
    twin += " d" + std::to_string(i) + "=1";
  }
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><urlset xmlns="
      "\"http://www.sitemaps.org/schemas/sitemap/0.9\"><url";
  const std::string tail = "><loc>http://site.test/a</loc></url></urlset>";
  Sitemap crowded, plain;
  const std::size_t crowded_block = largest_block_reading(head + crowd + tail, crowded);
  const std::size_t plain_block =
      largest_block_reading(head + " data=\"" + twin + "\"" + tail, plain);
  EXPECT_EQ(crowded.urls, std::vector<std::string>{"http://site.test/a"});
  EXPECT_EQ(plain.urls, std::vector<std::string>{"http://site.test/a"});
  EXPECT_LE(crowded_block, plain_block) << "the parser was handed a tag of 60,000 attributes ("
                                        << crowded_block << " bytes against " << plain_block << ")";
}

}  // namespace
}  // namespace zelto::crawl
