// Checks of the page's protocol, its canonical's target and single robots
// rules, each over a small crawl that holds a page it flags and a near miss
// it must not: the findings are exactly the flagged pages, with their words.
#include <gtest/gtest.h>

#include <algorithm>

#include "site.h"

namespace zelto::checks::indexation {
namespace {

using testing::Page;
using testing::Site;

const std::string S = "https://shop.test";

std::string head(const std::string& inside) {
  return "<html><head>" + inside + "</head><body>x</body></html>";
}

std::string canon(const std::string& href) {
  return head("<link rel=canonical href=\"" + href + "\">");
}

struct Flag {
  const char* id;
  std::vector<std::pair<std::string, std::string>> found;  // url, evidence
};

void expect_exactly(const std::map<std::string, Final>& got, const Flag& want) {
  const Final& f = got.at(want.id);
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& x : f.findings) found.emplace_back(x.url, x.evidence);
  std::sort(found.begin(), found.end());
  auto wanted = want.found;
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(found, wanted) << want.id;
}

// A canonical target that fails on the server is flagged; one that is
// missing (404) or asks the crawler to slow down (429) is not.
TEST(ProtocolRules, ACanonicalTargetAnswering5xx) {
  Site site;
  site.pages = {{S + "/", head("")},
                {S + "/a", canon(S + "/broken")},
                {S + "/b", canon(S + "/missing")},
                {S + "/c", canon(S + "/busy")},
                {S + "/broken", "", 500},
                {S + "/missing", "", 404},
                {S + "/busy", "", 429}};
  auto got = testing::audit(testing::write_site("in020", site));
  expect_exactly(got, {"IN-020", {{S + "/a", "canonical target " + S + "/broken returns 500"}}});
}

// An https page whose canonical, in the HTML or the Link header, is an http
// address; an https canonical and an http page are near misses.
TEST(ProtocolRules, AnHttpsPageWithAnHttpCanonical) {
  Site site;
  site.pages = {
      {S + "/", canon(S + "/")},
      {S + "/html", canon("http://shop.test/html")},
      {S + "/header", head(""), 200, {{"Link", "<http://shop.test/header>; rel=\"canonical\""}}},
      {S + "/secure", canon(S + "/secure")},
      {"http://shop.test/plain", canon("http://shop.test/plain")},
  };
  auto got = testing::audit(testing::write_site("in025", site));
  expect_exactly(got,
                 {"IN-025",
                  {{S + "/html", "https page with an http canonical: http://shop.test/html"},
                   {S + "/header", "https page with an http canonical: http://shop.test/header"}}});
}

// On an https site an http address that answers 200 is flagged by both
// checks, a temporary redirect to https and an http address linked
// internally by the redirect check; a 301 to https that nothing links is the
// near miss of both.
TEST(ProtocolRules, HttpAddressesOfAnHttpsSite) {
  Site site;
  site.pages = {
      {S + "/", head("")},
      {"http://shop.test/open", head("")},
      {"http://shop.test/temp", "", 302, {}, S + "/temp"},
      {"http://shop.test/moved", "", 301, {}, S + "/moved"},
  };
  site.links = {{S + "/", "http://shop.test/linked", ""}};
  auto got = testing::audit(testing::write_site("in026", site));
  expect_exactly(got, {"IN-026B",
                       {{"http://shop.test/open",
                         "http URL answers 200 instead of a 301 to "
                         "https"}}});
  expect_exactly(
      got,
      {"IN-026",
       {{"http://shop.test/open", "http URL answers 200 instead of a 301 to https"},
        {"http://shop.test/temp", "http URL answers 302 to https instead of a 301"},
        {"http://shop.test/linked", "http URL; 1 internal links point to this http address"}}});
}

// The same crawl on an http site: its http addresses are its own, and
// neither check flags them.
TEST(ProtocolRules, AnHttpSiteHasNoHttpAddressesToFlag) {
  Site site;
  site.pages = {{"http://shop.test/", head("")},
                {"http://shop.test/open", head("")},
                {"http://shop.test/temp", "", 302, {}, S + "/temp"}};
  auto got = testing::audit(testing::write_site("in026-http", site));
  expect_exactly(got, {"IN-026B", {}});
  expect_exactly(got, {"IN-026", {}});
}

// noindex in the meta robots and the X-Robots-Tag at once; noindex in one
// place with another rule in the other is the near miss.
TEST(ProtocolRules, NoindexDeclaredInBothPlaces) {
  Site site;
  site.pages = {
      {S + "/", head("")},
      {S + "/both", head("<meta name=robots content=noindex>"), 200, {{"X-Robots-Tag", "noindex"}}},
      {S + "/meta",
       head("<meta name=robots content=noindex>"),
       200,
       {{"X-Robots-Tag", "noarchive"}}},
      {S + "/header",
       head("<meta name=robots content=noarchive>"),
       200,
       {{"X-Robots-Tag", "noindex"}}},
  };
  auto got = testing::audit(testing::write_site("in067", site));
  expect_exactly(got, {"IN-067", {{S + "/both", "noindex in meta robots and in X-Robots-Tag"}}});
}

// The single rules noodp, noimageindex and noydir, in the meta robots or the
// X-Robots-Tag; the same words in another meta tag, or another rule, are
// near misses.
TEST(ProtocolRules, SingleRobotsRules) {
  Site site;
  site.pages = {
      {S + "/", head("")},
      {S + "/odp", head("<meta name=robots content=\"index, noodp\">")},
      {S + "/images", head(""), 200, {{"X-Robots-Tag", "noimageindex"}}},
      {S + "/ydir", head("<meta name=googlebot content=NOYDIR>")},
      {S + "/words", head("<meta name=description content=\"noodp, noimageindex, noydir\">")},
      {S + "/others",
       head("<meta name=robots content=\"noarchive, noimageindexes\">"),
       200,
       {{"X-Robots-Tag", "noodp-like"}}},
  };
  auto got = testing::audit(testing::write_site("single-rules", site));
  expect_exactly(got, {"IN-084", {{S + "/odp", "noodp in meta robots"}}});
  expect_exactly(got, {"IN-096", {{S + "/images", "noimageindex in X-Robots-Tag"}}});
  expect_exactly(got, {"IN-119", {{S + "/ydir", "noydir in meta robots"}}});
}

}  // namespace
}  // namespace zelto::checks::indexation
