// What the two groups rely on of the check base, stated as tests: the text
// lists keep one entry per element in document order (empty ones too), the
// runners count a not-checkable answer and carry a review level, and a scan
// check hands each page its head scan.
#include <gtest/gtest.h>

#include "audit/base/checks_base.h"
#include "crawl/crawler/html/html.h"
#include "stored_crawl.h"

namespace zelto::checks {
namespace {

TEST(BaseContract, TextListsKeepEveryElementInOrder) {
  auto d = crawl::parse_decoded_html(
      "<html><head><title>A</title><meta name=description content=''>"
      "<meta name=DESCRIPTION content=d2><meta property=og:title content=o></head>"
      "<body><title></title><h1></h1><h1> B  c </h1></body></html>");
  EXPECT_EQ(titles(d), (std::vector<std::string>{"A", ""}));
  EXPECT_EQ(descs(d), (std::vector<std::string>{"", "d2"}));
  EXPECT_EQ(h1s(d), (std::vector<std::string>{"", "B c"}));
  EXPECT_EQ(prop(d, "og:title"), (std::vector<std::string>{"o"}));
  EXPECT_EQ(robots_directives("NoIndex, FOLLOW"), (std::set<std::string>{"noindex", "follow"}));
}

TEST(BaseContract, RunnersCountAnswersAndHandScans) {
  zelto::testing::StoredCrawl s("https://s.test/");
  s.page({.url = "https://s.test/", .html = "<title>a</title>"});
  s.page({.url = "https://s.test/b", .html = "<title>b</title><p>x"});
  s.save();
  Crawl c(s.run);
  std::vector<std::string> pages = {"https://s.test/", "https://s.test/b"};
  Final f = resolve(check_pages(c, pages, [](const std::string& u, const Doc*) -> Answer {
    return u.ends_with("/b") ? Answer::cant() : Answer::review("look");
  }));
  EXPECT_EQ(f.judged, 1);
  EXPECT_EQ(f.not_checkable, 1);
  ASSERT_EQ(f.findings.size(), 1u);
  EXPECT_EQ(f.findings[0].severity, "review");
  Final scanned = resolve(check_scan(
      c, pages,
      [](const std::string&, const Scan& sc) -> Answer { return sc.seen_body ? "body" : ""; },
      "raw HTML"));
  EXPECT_EQ(scanned.judged, 2);
  EXPECT_EQ(scanned.needs, "raw HTML");
  EXPECT_EQ(scanned.findings.size(), 0u);
}

}  // namespace
}  // namespace zelto::checks
