// The simple page family: same skeleton, same key.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>

#include <memory>
#include <string>

#include "core/errors.h"
#include "address/page_family.h"

namespace zelto::crawl {
namespace {

// Parses the markup with libxml2's recovering parser and always passes the same address, so only
// the markup can make two results differ. The unique_ptr frees the tree through xmlFreeDoc even
// when sample_family_of_doc throws.
std::string family(const std::string& html) {
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      htmlReadMemory(
          html.data(), static_cast<int>(html.size()), "page.html", "utf-8",
          HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
      xmlFreeDoc);
  return sample_family_of_doc("https://e.com/p", doc.get());
}

TEST(PageFamily, SameSkeletonSameKey) {
  std::string post_a =
      "<html><body><header><nav></nav></header><main><article><h1>A</h1><p>x</p><p>y</p>"
      "</article></main><footer></footer></body></html>";
  // Differs from post_a in its text and in having one paragraph instead of two, so equal keys show
  // that neither counts.
  std::string post_b =
      "<html><body><header><nav></nav></header><main><article><h1>Another</h1><p>only one</p>"
      "</article></main><footer></footer></body></html>";
  std::string listing =
      "<html><body><header><nav></nav></header><main><ul><li>1</li></ul></main></body></html>";
  EXPECT_EQ(family(post_a), family(post_b));
  EXPECT_NE(family(post_a), family(listing));
  // The inequality above would also hold if the listing gave an empty key.
  EXPECT_FALSE(family(listing).empty());
}

TEST(PageFamily, ADocumentWithoutTreeCannotBeRead) {
  EXPECT_THROW(sample_family_of_doc("https://e.com/p", nullptr), Error);
}

}  // namespace
}  // namespace zelto::crawl
