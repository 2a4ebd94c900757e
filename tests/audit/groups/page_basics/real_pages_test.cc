// The document's title is the HTML title element: an inline SVG icon named
// by its own <title> (the accessible way to name an icon) or a MathML
// formula gives the page no second title, and no title in the body.
#include <gtest/gtest.h>

#include "group_fixture.h"

namespace zelto::checks {
namespace {

using zelto::testing::StoredCrawl;

const std::string O = "https://s.test";

const std::string kIcon =
    "<button><svg role=img aria-labelledby=i1 viewBox='0 0 24 24'><title id=i1>Search</title>"
    "<path d='M0 0h24v24H0z'/></svg></button>";

TEST(RealPages, AnSvgIconsTitleIsNoDocumentTitle) {
  struct Row {
    const char* path;
    std::string html;
    const char* id;
    std::string evidence;  // "" = passes
  } rows[] = {
      {"/icon", "<html><head><title>Docs</title></head><body>" + kIcon + "</body></html>", "ON-027",
       ""},
      {"/icon", "", "ON-041", ""},
      {"/icon", "", "ON-036", ""},
      {"/icon-only", "<html><head></head><body>" + kIcon + "</body></html>", "ON-036",
       "no title element"},
      {"/icon-only", "", "ON-041", ""},
      {"/math",
       "<html><head><title>Docs</title></head><body><math><mi>x</mi><title>m</title></math>"
       "</body></html>",
       "ON-027", ""},
      // Two HTML titles, and one in the body, are still told.
      {"/two",
       "<html><head><title>A</title><title>B</title></head><body>" + kIcon + "</body></html>",
       "ON-027", "2 title elements"},
      {"/late", "<html><head></head><body>" + kIcon + "<title>Late</title></body></html>", "ON-041",
       "title element outside <head>"},
  };
  StoredCrawl s(O + "/icon");
  for (const auto& r : rows) {
    if (!r.html.empty()) s.page({.url = O + r.path, .html = r.html});
  }
  auto j = testing::judge(s);
  for (const auto& r : rows)
    EXPECT_EQ(j.evidence(r.id, O + r.path), r.evidence) << r.path << " " << r.id;
}

}  // namespace
}  // namespace zelto::checks
