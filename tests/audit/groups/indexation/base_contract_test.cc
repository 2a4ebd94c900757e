// What the indexation group relies on of the check base and the crawl
// context, in the call shapes it uses them: each answer here is one a check
// of the group builds on.
#include <gtest/gtest.h>

#include "crawl/robots/robots.h"
#include "site.h"

namespace zelto::checks::indexation {
namespace {

TEST(BaseContract, TheCallsTheGroupMakes) {
  testing::Site site;
  site.pages = {{"https://shop.test/",
                 "<html><head><link rel=canonical href=''><link rel=Canonical href=/a>"
                 "<meta name=googlebot content=noindex></head><body>x</body></html>",
                 200,
                 {{"X-Robots-Tag", "otherbot: noindex"}, {"Link", "</a>; rel=\"canonical\""}}},
                {"https://shop.test/private/p", "<p>p</p>"}};
  site.settings["robots_txt"] =
      "User-agent: *\nDisallow: /private/\nUser-agent: Bingbot\nAllow: /\n";
  site.links = {{"https://shop.test/", "https://shop.test/private/p", "nofollow"},
                {"https://other.test/", "https://shop.test/private/p", ""}};
  auto run = testing::write_site("contract", site);
  Crawl c(run);
  const std::string home = "https://shop.test/";

  // Canonical hrefs as written, empty ones kept; robots metas of robots
  // and googlebot; header values by name in stored order.
  auto d = c.doc(home);
  ASSERT_TRUE(d);
  EXPECT_EQ(canon_raw(*d), (std::vector<std::string>{"", "/a"}));
  EXPECT_EQ(robots_metas(*d), (std::vector<std::string>{"noindex"}));
  EXPECT_EQ(c.x_robots(home), (std::vector<std::string>{"otherbot: noindex"}));
  EXPECT_EQ(c.link_header(home, "canonical").size(), 1u);
  EXPECT_TRUE(c.header(home, "rating").empty());
  EXPECT_EQ(c.base_of(home, *d), home);

  // robots.txt: Googlebot without an agent; another agent's own group.
  EXPECT_TRUE(c.disallowed("https://shop.test/private/p"));
  EXPECT_FALSE(c.disallowed("https://shop.test/private/p", "Bingbot"));
  EXPECT_FALSE(c.robots().disallow_all);

  // Links: internal sources only, with their rel.
  EXPECT_EQ(c.inlink_sources("https://shop.test/private/p"),
            (std::vector<std::pair<std::string, std::string>>{{home, "nofollow"}}));
  EXPECT_EQ(c.inlinks_of("https://shop.test/private/p"), 1);
  EXPECT_FALSE(partial_graph(c).has_value());
  EXPECT_TRUE(normalize("mailto:x@shop.test", home).empty());
  EXPECT_EQ(normalize("/a", home), "https://shop.test/a");

  // Runners: the default basis, and needs_links on a crawl without links.
  c.deferred = false;
  std::vector<std::string> pages(c.html().begin(), c.html().end());
  auto judged = std::get<Final>(
      check_pages(c, pages, [](const std::string&, const Doc*) -> Answer { return {}; }));
  EXPECT_EQ(judged, (Final{{}, 2, 0, "raw HTML"}));

  testing::Site bare;
  bare.pages = {{"https://shop.test/", "<p>x</p>"}};
  bare.settings["robots_txt"] = "unavailable: answered 503";
  bare.settings["robots_status"] = "503";
  Crawl b(testing::write_site("contract-bare", bare));
  EXPECT_TRUE(b.robots().disallow_all);
  EXPECT_EQ(needs_links(b, Final{{}, 3, 0, "links"}),
            (Final{{}, 0, 3, "links (this crawl kept no links)"}));
  EXPECT_EQ(partial_graph(b), "this crawl kept no links");
  auto h = std::get<Final>(needs_headers(
      b, {"https://shop.test/"}, [](const std::string&) -> Answer { return {}; }, "headers"));
  EXPECT_EQ(h, (Final{{}, 0, 1, "headers (this crawl kept no response headers)"}));
}

}  // namespace
}  // namespace zelto::checks::indexation
