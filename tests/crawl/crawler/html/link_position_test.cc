// Link position: the nearest deciding ancestor of each link of a fixture page.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "crawl/crawler/html/extract.h"
#include "crawl/crawler/html/html.h"
#include "crawl/crawler/html/link_position.h"
#include "pages.h"

namespace zelto::crawl {
namespace {

std::map<std::string, std::string> positions_by_path(const std::string& body) {
  PageRecord page = extract("http://example.com/", body, "text/html");
  std::map<std::string, std::string> out;
  for (const LinkRecord& link : page.links) {
    out[link.target.substr(std::string("http://example.com").size())] = link.pos;
  }
  return out;
}

TEST(LinkPosition, FixturePage) {
  const std::map<std::string, std::string> expected{
      {"/plain", "body"},  // plain ancestors; the link's own class is ignored
      {"/nav", "menu"},
      {"/main-in-nav", "body"},  // the nearest deciding ancestor wins
      {"/nav-in-main", "menu"},
      {"/footer-in-main", "body"},  // a footer landmark inside the content
      {"/header-in-main", "body"},
      {"/footer-word-in-main", "footer"},  // footer words take no content test
      {"/footer", "footer"},
      {"/header", "menu"},       // no separate header position
      {"/site-header", "body"},  // "header" is no token word
      {"/id-main", "body"},      // only the main tag or role make content
      {"/role-nav", "menu"},     // role Navigation, any case
      {"/two-roles", "body"},    // "navigation menu" is not one role
      {"/spaced-role", "body"},
      {"/sidenav", "menu"},
      {"/submenu", "menu"},
      {"/mainnavbar", "menu"},
      {"/filterbar", "filters"},
      {"/facetlist", "filters"},
      {"/sort-by", "body"},  // "sort" and "by"
      {"/sortby", "filters"},
      {"/breadcrumb", "menu"},
      {"/masthead", "menu"},
      {"/colophon", "footer"},
      {"/footer-menu", "footer"},  // footer words come before menu words
      {"/footer-el-menu", "footer"},
      {"/main-menu-word", "body"},
      {"/nav-filter", "filters"},  // filter words beat every landmark
      {"/form", "filters"},
      {"/contentinfo", "footer"},
      {"/banner", "menu"},
      {"/footer-in-role-main", "body"},  // role MAIN lower-cases to main
      {"/footer-article-nav", "body"},   // the content test looks past the nav
      {"/mainNav", "menu"},              // "mainnav"
      {"/site_footer", "footer"},
      {"/menue", "body"},  // "menü" gives "men"
      {"/footer-word-in-article", "footer"},
  };
  EXPECT_EQ(positions_by_path(testing::read_page("positions.html")), expected);
}

TEST(LinkPosition, TheWalkReachesBodyAndHtml) {
  struct Case {
    const char* why;
    std::string body;
    std::string expected;
  };
  const Case cases[] = {
      {"menu word on body", "<body class='menu-open'><div><a href='/a'>a</a></div></body>", "menu"},
      {"filter word on body", "<body class='has-filters'><a href='/a'>a</a></body>", "filters"},
      {"footer word on body", "<body id='sitefooter'><a href='/a'>a</a></body>", "footer"},
      {"a nearer content element decides first",
       "<body class='menu-open'><main><a href='/a'>a</a></main></body>", "body"},
      {"a form around the page", "<form><div><p><a href='/a'>a</a></p></div></form>", "filters"},
      {"menu word on html", "<html class='navbar-fixed'><body><a href='/a'>a</a></body></html>",
       "menu"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(positions_by_path(c.body).at("/a"), c.expected) << c.why;
  }
}

TEST(LinkPosition, AnElementWithoutAncestorsIsBody) {
  Doc doc = parse_html("<a href='/x' class='nav'>x</a>");
  Node html = doc.root();
  EXPECT_EQ(link_position(html), "body");  // the top element has no ancestor
}

TEST(LinkPosition, Tokens) {
  EXPECT_EQ(POS_TOKEN("main-nav site_footer a.b mainnav menü 2col"),
            (std::set<std::string, std::less<>>{"main", "nav", "site", "footer", "a", "b",
                                                "mainnav", "men", "2col"}));
}

TEST(LinkPosition, EachWordOnAnAncestor) {
  const std::pair<const char*, const char*> cases[] = {
      {"nav", "menu"},           {"navbar", "menu"},         {"navigation", "menu"},
      {"menu", "menu"},          {"menubar", "menu"},        {"megamenu", "menu"},
      {"topbar", "menu"},        {"breadcrumb", "menu"},     {"breadcrumbs", "menu"},
      {"masthead", "menu"},      {"sitenav", "menu"},        {"mainnav", "menu"},
      {"footer", "footer"},      {"colophon", "footer"},     {"sitefooter", "footer"},
      {"filter", "filters"},     {"filters", "filters"},     {"facet", "filters"},
      {"facets", "filters"},     {"faceted", "filters"},     {"refine", "filters"},
      {"refinement", "filters"}, {"refinements", "filters"}, {"sorting", "filters"},
      {"sortby", "filters"},     {"layered", "filters"},     {"footers", "body"},
      {"sort", "body"},          {"refined", "body"},        {"navigate", "body"},
      {"bar", "body"},           {"crumb", "body"},
  };
  for (const auto& [word, position] : cases) {
    std::string page = std::string("<div class='") + word + "'><a href='/a'>a</a></div>";
    EXPECT_EQ(positions_by_path(page).at("/a"), position) << word;
  }
}

}  // namespace
}  // namespace zelto::crawl
