// TE-006B on stored crawls with rendered copies: main text and navigation
// that exist only after rendering, by page family.
#include <gtest/gtest.h>

#include "audit/groups/rollups/rollups.h"
#include "stored_crawl.h"

namespace zelto::checks::rollups_group {
namespace {

using testing::StoredCrawl;
using testing::StoredPage;

const std::string S = "https://shop.test/";

std::string words_of(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " w" : "w") + std::to_string(i);
  return out;
}

std::string nav_of(int n, int from = 0) {
  std::string out = "<nav>";
  for (int i = from; i < from + n; ++i) out += "<a href='/n" + std::to_string(i) + "'>n</a>";
  return out + "</nav>";
}

std::string page(const std::string& nav, int words) {
  return "<html><body>" + nav + "<main><p>" + words_of(words) + "</p></main></body></html>";
}

Final outcome(const std::vector<StoredPage>& pages) {
  StoredCrawl s(S);
  for (const auto& p : pages) s.page(p);
  s.save();
  Crawl c(s.run);
  for (auto& [id, o] : run(c))
    if (id == "TE-006B") return resolve(o);
  ADD_FAILURE() << "no TE-006B";
  return {};
}

TEST(ServerText, FlagsMainTextOrNavigationThatOnlyRenderingBrings) {
  struct Case {
    const char* why;
    std::string server, rendered;
    std::string evidence;  // after "page family …: "; "" for no finding
  } cases[] = {
      {"50 rendered words, 24 served", page("", 24), page("", 50),
       "50 words of main text rendered, 24 in the server HTML"},
      {"50 rendered, 25 served", page("", 25), page("", 50), ""},
      {"49 rendered, none served", page("", 0), page("", 49), ""},
      {"51 rendered, 25 served", page("", 25), page("", 51),
       "51 words of main text rendered, 25 in the server HTML"},
      {"one link, only rendered", page("", 5), page(nav_of(1), 5),
       "1 of 1 navigation links only after rendering"},
      {"3 links, 1 missing", page(nav_of(2), 5), page(nav_of(3), 5),
       "1 of 3 navigation links only after rendering"},
      {"4 links, 1 missing", page(nav_of(3), 5), page(nav_of(4), 5), ""},
      {"5 links, 2 missing", page(nav_of(3), 5), page(nav_of(5), 5),
       "2 of 5 navigation links only after rendering"},
      {"anchors, scripts and blanks are no links", page("", 5),
       page("<nav><a href='#main'>x</a><a href=' # '>x</a><a href='javascript:void(0)'>x</a>"
            "<a href=''>x</a></nav>",
            5),
       ""},
      {"a cookie banner is no main text", page("", 0),
       "<html><body><main><div class='Cookie-Banner'>" + words_of(60) + "</div><p>" + words_of(10) +
           "</p></main></body></html>",
       ""},
      {"a dialog holding an h1 is main text", page("", 0),
       "<html><body><main><div role='dialog'><h1>T</h1>" + words_of(60) +
           "</div></main></body></html>",
       "61 words of main text rendered, 0 in the server HTML"},
      {"both notes", page("", 0), page(nav_of(2), 60),
       "60 words of main text rendered, 0 in the server HTML; 2 of 2 navigation links only after "
       "rendering"},
  };
  for (const auto& c : cases) {
    Final f = outcome({{.url = S, .html = c.server, .rendered = c.rendered}});
    EXPECT_EQ(f.judged, 1) << c.why;
    EXPECT_EQ(f.needs, "raw + rendered HTML") << c.why;
    if (c.evidence.empty()) {
      EXPECT_TRUE(f.findings.empty()) << c.why << ": " << f.findings[0].evidence;
      continue;
    }
    ASSERT_EQ(f.findings.size(), 1u) << c.why;
    auto text = f.findings[0].evidence;
    EXPECT_EQ(text.rfind("page family ", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.find(": ") + 2), c.evidence) << c.why;
  }
}

TEST(ServerText, ReportsAFamilyOnceOnItsFirstFlaggedPage) {
  Final f = outcome({
      {.url = S + "a", .html = page("", 40), .rendered = page("", 60)},  // judged, unflagged
      {.url = S + "b", .html = page("", 0), .rendered = page("", 60)},
      {.url = S + "c", .html = page("", 0), .rendered = page("", 70)},
      {.url = S + "d", .html = page("", 0)},  // not rendered
  });
  ASSERT_EQ(f.findings.size(), 1u);
  EXPECT_EQ(f.findings[0].url, S + "b");
  EXPECT_EQ(f.judged, 3);
  EXPECT_EQ(f.not_checkable, 1);
}

TEST(ServerText, SaysWhenTheCrawlRenderedNothing) {
  Final f = outcome({{.url = S, .html = page("", 5)}});
  EXPECT_EQ(f, (Final{{}, 0, 1, "raw + rendered HTML (rendering was off for this crawl)"}));
}

}  // namespace
}  // namespace zelto::checks::rollups_group
