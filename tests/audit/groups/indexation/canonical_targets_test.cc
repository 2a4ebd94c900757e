// Where a page's stored canonical points: another internal URL, a target
// robots.txt disallows, the home page.
#include <gtest/gtest.h>

#include "site.h"

namespace zelto::checks::indexation {

// Declared here, ahead of the unnamed namespace, so that the call below links to a definition
// elsewhere. Inside the unnamed namespace the same line would declare a separate function local to
// this file.
bool clean_form(const std::string& u, const std::string& t);

namespace {

using testing::evidence_of;
using testing::Page;
using testing::Site;

TEST(CanonicalTargets, CleanForms) {
  // The order of the two URLs matters: /a?x=1 against /a is clean, /a against /a?x=1 is not. Host
  // case and a trailing slash are forgiven; path case, scheme and a written :443 are not. Dropping
  // ?page=1 is clean, dropping ?page=3 is not.
  struct Row {
    const char* u;
    const char* t;
    bool clean;
  } rows[] = {
      {"https://s.test/a?x=1#f", "https://s.test/a", true},
      {"https://s.test/a/", "https://s.test/a", true},
      {"https://s.test/a", "https://S.TEST/a/", true},
      {"https://s.test/a", "https://s.test/a?x=1", false},
      {"https://s.test/a", "http://s.test/a", false},
      {"https://s.test/a", "https://s.test/A", false},
      {"https://s.test/a", "https://s.test:443/a", false},
      {"https://s.test/blog/page/3/", "https://s.test/blog/page/3", true},
      {"https://s.test/blog/?page=3", "https://s.test/blog/", false},
      {"https://s.test/blog/?page=1", "https://s.test/blog/", true},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the streamed pair tells which row it
  // was.
  for (const auto& r : rows) EXPECT_EQ(clean_form(r.u, r.t), r.clean) << r.u << " " << r.t;
}

TEST(CanonicalTargets, OtherBlockedAndHome) {
  auto page = [](std::string u, std::string canonical) {
    return Page{u, "<html><head><link rel=canonical href=\"" + canonical +
                       "\"></head><body>x</body></html>"};
  };
  Site site;
  // A crawler with a group of its own ignores the * group, so /all/ has to stand in both. Bingbot
  // falls back to *, which leaves /g/x closed to Googlebot alone and /all/x to both.
  site.settings["robots_txt"] =
      "User-agent: Googlebot\nDisallow: /g/\nDisallow: /all/\n\nUser-agent: *\nDisallow: /all/\n";
  site.pages = {
      page("https://s.test/", "https://s.test/"),
      page("https://s.test/self", "https://s.test/self"),
      page("https://s.test/slash/", "https://s.test/slash"),
      page("https://s.test/dup", "https://s.test/original"),
      page("https://s.test/out", "https://elsewhere.test/x"),
      page("https://s.test/to-g", "https://s.test/g/x"),
      page("https://s.test/to-all", "https://s.test/all/x"),
      page("https://s.test/inner", "https://s.test/"),
      page("https://s.test/index.HTML", "https://s.test/"),
      page("https://s.test/root-query", "https://s.test/?a=1"),
      page("https://s.test/ext-root", "https://elsewhere.test/"),
      page("https://s.test/other-host", "http://s.test/x"),
  };
  auto got = testing::audit(testing::write_site("canonical-targets", site));
  EXPECT_EQ(evidence_of(got.at("IN-016"), "https://s.test/dup"),
            "canonical to https://s.test/original");
  // No finding for a canonical to the page itself, to its twin without the trailing slash, or to
  // another host.
  for (const char* u : {"https://s.test/self", "https://s.test/slash/", "https://s.test/out"}) {
    EXPECT_EQ(evidence_of(got.at("IN-016"), u), "") << u;
  }
  EXPECT_EQ(evidence_of(got.at("IN-017"), "https://s.test/to-g"),
            "canonical target https://s.test/g/x is disallowed for Googlebot");
  EXPECT_EQ(evidence_of(got.at("IN-017"), "https://s.test/to-all"),
            "canonical target https://s.test/all/x is disallowed for Googlebot and Bingbot");
  EXPECT_EQ(evidence_of(got.at("IN-024"), "https://s.test/inner"),
            "canonical to the home page https://s.test/");
  // The home page may name itself, and /index.HTML counts as home despite its capitals. The other
  // two targets are not this site's home page: one carries a query, one is the root of another
  // host.
  for (const char* u : {"https://s.test/", "https://s.test/index.HTML", "https://s.test/root-query",
                        "https://s.test/ext-root"}) {
    EXPECT_EQ(evidence_of(got.at("IN-024"), u), "") << u;
  }
  // All 12 pages are judged, those with a canonical to another host included.
  EXPECT_EQ(got.at("IN-024").judged, static_cast<std::int64_t>(site.pages.size()));
  // The same host on http is the site's own, but its robots.txt was not read.
  EXPECT_EQ(got.at("IN-017").not_checkable, 1);
  EXPECT_EQ(got.at("IN-017").needs,
            "responses + robots.txt (canonicals to another host: its robots.txt was not read)");
}

}  // namespace
}  // namespace zelto::checks::indexation
