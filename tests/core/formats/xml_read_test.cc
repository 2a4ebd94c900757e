// Outside XML read as a browser reads its encoding, with crowded tags cut
// down and nothing taken from a document type: its default attributes and
// namespaces do nothing, whatever options a reader asks for.
#include "core/xml_read.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <memory>
#include <string>

#include "core/tag_attributes.h"

namespace zelto {
namespace {

using Tree = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

Tree tree(std::string_view body, int options = kOptions) {
  return Tree(read_xml_tree(body, "test.xml", options), &xmlFreeDoc);
}

const xmlNode* first_element(const xmlNode* n) {
  for (; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) return n;
  }
  return nullptr;
}

std::string text_of(const xmlNode* n) {
  xmlChar* text = xmlNodeGetContent(n);
  std::string out = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

// The text nodes right inside n: an entity left unexpanded adds none.
std::string own_text(const xmlNode* n) {
  std::string out;
  for (const xmlNode* c = n->children; c; c = c->next) {
    if (c->type == XML_TEXT_NODE && c->content) out += reinterpret_cast<const char*>(c->content);
  }
  return out;
}

// UTF-7 as a page or a feed can declare it: markup a browser shows as text.
constexpr std::string_view kUtf7Feed =
    "<?xml version=\"1.0\" encoding=\"UTF-7\"?><rss><channel><title>Shown</title>"
    "+ADw-item+AD4-+ADw-link+AD4-http://site.test/hidden+ADw-/link+AD4-+ADw-/item+AD4-"
    "</channel></rss>";

TEST(XmlText, EncodingsAreTheLabelsBrowsersKnow) {
  const struct {
    std::string body;
    const char* encoding;
    const char* what;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-7\"?><a/>", "UTF-8", "UTF-7 is no encoding"},
      {"<?xml version=\"1.0\" encoding=\"IBM037\"?><a/>", "UTF-8", "nor is EBCDIC"},
      {"<?xml version=\"1.0\" encoding='latin1'?><a/>", "cp1252", "a label of windows-1252"},
      {"<?xml version=\"1.0\" encoding=\" Shift_JIS \"?><a/>", "cp932", "spaces and capitals"},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", "UTF-8",
       "a declaration read as ASCII is not UTF-16"},
      {"<?xml version=\"1.0\"?><a/>", "UTF-8", "no label"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"latin1\"?><a/>", "UTF-8",
       "the byte order mark comes first"},
  };
  for (const auto& c : cases) EXPECT_EQ(xml_text(c.body).encoding, c.encoding) << c.what;
}

TEST(XmlText, Utf16IsDecodedHereAndItsCrowdedTagsCut) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><url";
  for (std::size_t i = 0; i < kMaxTagAttributes + 100; ++i)
    text += " d" + std::to_string(i) + "=\"1\"";
  text += "><loc>x</loc></url>";
  std::string utf16 = "\xFF\xFE";
  for (char c : text) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  const XmlText in = xml_text(utf16);
  EXPECT_EQ(in.encoding, "UTF-8");
  EXPECT_TRUE(in.text.starts_with("<?xml"));
  EXPECT_NE(in.text.find("<loc>x</loc>"), std::string_view::npos);
  EXPECT_EQ(in.text.find(" d300="), std::string_view::npos);
}

TEST(ReadXmlTree, Utf7MarkupIsTextAsABrowserShowsIt) {
  Tree doc = tree(kUtf7Feed);
  ASSERT_TRUE(doc);
  const xmlNode* channel = first_element(xmlDocGetRootElement(doc.get())->children);
  ASSERT_TRUE(channel);
  const xmlNode* title = first_element(channel->children);
  ASSERT_TRUE(title);
  EXPECT_EQ(first_element(title->next), nullptr) << "an item was read from UTF-7 markup";
  EXPECT_NE(text_of(channel).find("+ADw-item+AD4-"), std::string::npos);
}

// A document type that gives an element a default namespace and default
// attributes: libxml2 applies the namespace to every such element whatever
// the options, and compares each default with every attribute before it.
TEST(ReadXmlTree, ADocumentTypesDefaultsDoNothing) {
  std::string dtd = "<!DOCTYPE rss [<!ATTLIST item xmlns CDATA #FIXED \"urn:other\">";
  for (int i = 0; i < 2000; ++i) dtd += "<!ATTLIST item d" + std::to_string(i) + " CDATA \"1\">";
  dtd += "<!ENTITY shop \"Tea house\">]>";
  const std::string body = "<?xml version=\"1.0\"?>" + dtd +
                           "<rss><channel><item><title>One &shop;</title></item>"
                           "<item><title>Two</title></item></channel></rss>";
  for (int options : {kOptions, kOptions | XML_PARSE_DTDATTR | XML_PARSE_NOENT}) {
    Tree doc = tree(body, options);
    ASSERT_TRUE(doc);
    const xmlNode* channel = first_element(xmlDocGetRootElement(doc.get())->children);
    const xmlNode* item = first_element(channel->children);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->ns, nullptr) << "the document type's namespace was applied";
    EXPECT_EQ(item->properties, nullptr) << "the document type's defaults were added";
    EXPECT_EQ(own_text(first_element(item->children)), "One ") << "an entity was expanded";
  }
}

// A reader that does not recover keeps nothing of a document with a fatal
// error, even one in its document type, and reads no further.
TEST(ReadXmlTree, AFatalErrorEndsTheRead) {
  const std::string body =
      "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ATTLIST item a CDATA \"x<y\">]>"
      "<rss><item/></rss>";
  EXPECT_FALSE(tree(body));
  EXPECT_TRUE(tree(body, kOptions | XML_PARSE_RECOVER));
}

}  // namespace
}  // namespace zelto
