// The template pair of a URL of a stored crawl.
#include <gtest/gtest.h>

#include "crawl/stored_crawl/stored_crawl.h"
#include "stored_crawl.h"

namespace zelto::checks {
namespace {

// Stores a small crawl, saves it, opens it again as a Crawl and asks template_of for the pair of a
// URL. The save has to come before the Crawl is opened on s.run.
TEST(TemplateOf, SpecialKeysAndParsedPages) {
  testing::StoredCrawl s("https://e.com/");
  s.page({.url = "https://e.com/", .html = "<html><body class='home'><main></main></body></html>"});
  s.page({.url = "https://e.com/frame", .html = "<frameset><frame src=a></frameset>"});
  s.other("https://e.com/logo.png", 200, "image/png");
  s.save();
  Crawl c(s.run);
  // The name comes from the body's class, and a parsed page has an eight-character second half.
  EXPECT_EQ(template_of(c, "https://e.com/").first, "home");
  EXPECT_EQ(template_of(c, "https://e.com/").second.size(), 8u);
  EXPECT_EQ(template_of(c, "https://e.com/missing"),
            (std::pair<std::string, std::string>{"not-fetched", ""}));
  // The image was fetched but stored without HTML, so its key differs from that of an unknown URL.
  EXPECT_EQ(template_of(c, "https://e.com/logo.png"),
            (std::pair<std::string, std::string>{"no-body", ""}));
  EXPECT_EQ(template_of(c, "https://e.com/frame").first, "unparsed");
}

}  // namespace
}  // namespace zelto::checks
