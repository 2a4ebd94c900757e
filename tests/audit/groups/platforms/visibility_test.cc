// IN-904: a WordPress site hidden by its search engine visibility setting.
#include <gtest/gtest.h>

#include "site.h"

namespace zelto::checks::platforms_group {
namespace {

using testing::at;
using testing::recorded;
using testing::Site;
using testing::StoredPage;

const std::string kTail =
    " HTML pages are noindex: WordPress's Settings \u203a Reading \u203a Search engine visibility "
    "(\u201cDiscourage search engines\u201d) does this to the whole site";

TEST(Visibility, TheHomePageAndNearlyEveryPageNoindex) {
  // The count in pages includes the home page, so at most pages - 1 others can be noindex.
  struct Case {
    const char* what;
    int pages;
    int noindex_others;  // noindex pages besides the home page
    bool home_noindex;
    std::string finding;  // "" when none
  };
  // With 10 pages, 8 others and the home page make 9 noindex, which just reaches the share; 7
  // others make 8, which does not. The last row also has 9 of 10, but its home page is indexable,
  // and that alone rules the finding out. Two pages are too few even when both are noindex.
  const std::vector<Case> cases = {
      {"3 of 3", 3, 2, true, "the home page and 3 of 3" + kTail},
      {"2 of 2 is too few pages", 2, 1, true, ""},
      {"9 of 10 is exactly the share", 10, 8, true, "the home page and 9 of 10" + kTail},
      {"8 of 10 is below it", 10, 7, true, ""},
      {"9 of 10 with the home page indexable", 10, 9, false, ""},
  };
  for (const auto& c : cases) {
    Site site("in904");
    site.setting("platforms", recorded({"wordpress"}));
    site.page({.url = at("/"), .robots = c.home_noindex ? "noindex, follow" : ""});
    // Numbering starts at 1 because the home page is already stored, and the first noindex_others
    // of these pages get the noindex.
    for (int i = 1; i < c.pages; ++i) {
      site.page(
          {.url = at("/p" + std::to_string(i)), .robots = i <= c.noindex_others ? "noindex" : ""});
    }
    Final f = site.result("IN-904");
    // The verdict is on the site as a whole, so one item is judged however many pages there are.
    EXPECT_EQ(f.judged, 1) << c.what;
    EXPECT_EQ(f.not_checkable, 0) << c.what;
    EXPECT_EQ(f.needs, "raw HTML + headers") << c.what;
    if (c.finding.empty()) {
      EXPECT_TRUE(f.findings.empty()) << c.what;
    } else {
      EXPECT_EQ(f.findings, (std::vector<Finding>{{at("/"), c.finding}})) << c.what;
    }
  }
}

// The redirecting start URL is not counted as a page: /home/, /a and /b make the 3 of 3. A noindex
// in the X-Robots-Tag header counts like one in the meta tag, and the finding names the page the
// redirect leads to.
TEST(Visibility, NoindexByHeaderAndAHomePageFoundThroughItsRedirect) {
  Site site("in904-redirect");
  site.setting("platforms", recorded({"wordpress"}))
      .page({.url = at("/"), .status = 301, .redirect_to = at("/home/")})
      .page({.url = at("/home/"), .headers = {{"X-Robots-Tag", "noindex"}}})
      .page({.url = at("/a"), .robots = "noindex"})
      .page({.url = at("/b"), .robots = "noindex"});
  EXPECT_EQ(site.result("IN-904").findings,
            (std::vector<Finding>{{at("/home/"), "the home page and 3 of 3" + kTail}}));
}

// All three stored HTML pages are noindex, yet there is no finding. The start URL redirects to a
// host outside the crawl, so the home page's own state is unknown and the check counts as one not
// checkable.
TEST(Visibility, AHomePageOutsideTheHtmlPagesIsNotCheckable) {
  Site site("in904-off");
  site.setting("platforms", recorded({"wordpress"}))
      .page({.url = at("/"), .status = 301, .redirect_to = "https://elsewhere.test/"})
      .page({.url = at("/a"), .robots = "noindex"})
      .page({.url = at("/b"), .robots = "noindex"})
      .page({.url = at("/c"), .robots = "noindex"});
  EXPECT_EQ(site.result("IN-904"), (Final{{}, 0, 1, "raw HTML + headers"}));
}

}  // namespace
}  // namespace zelto::checks::platforms_group
