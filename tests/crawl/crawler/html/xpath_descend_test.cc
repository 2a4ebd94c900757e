// The rewrite of "//name[test]" into one walk of the descendants: what is
// rewritten, what is left, and that the rewritten expressions select what
// libxml2 selects for the expressions as written.
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <string>
#include <vector>

#include "crawl/crawler/html/document.h"
#include "crawl/crawler/html/html.h"
#include "crawl/crawler/html/xpath_descend.h"

namespace zelto::crawl {
namespace {

struct Rewrite {
  const char* expr;
  const char* asked;
  bool evaluable = true;  // false: a variable, a prefix or a broken expression
};

constexpr Rewrite kRewrites[] = {
    // Predicates that test the node alone.
    {"//*[@aria-expanded]", "/descendant::*[@aria-expanded]"},
    {".//a[@href]", "./descendant::a[@href]"},
    {"//nav//a[@href] | //*[contains(@class,'crumb')]//a[@href]",
     "//nav/descendant::a[@href] | /descendant::*[contains(@class,'crumb')]/descendant::a[@href]"},
    {"//div[@onclick or @tabindex][not(@role)]",
     "/descendant::div[@onclick or @tabindex][not(@role)]"},
    {"//meta[@name='description']/@content", "/descendant::meta[@name='description']/@content"},
    {"//a[count(img) > 1]", "/descendant::a[count(img) > 1]"},
    {"//p[ancestor::nav]", "/descendant::p[ancestor::nav]"},
    {"//h2[self::h2 or self::h3]", "/descendant::h2[self::h2 or self::h3]"},
    {"//svg:rect[@x]", "/descendant::svg:rect[@x]", false},
    {"//div[.//a[@href]]", "/descendant::div[./descendant::a[@href]]"},
    {"(//li[@class])[1]", "(/descendant::li[@class])[1]"},
    {"//p[text()]", "/descendant::p[text()]"},
    {"//p[ normalize-space(.) ]", "/descendant::p[ normalize-space(.) ]"},
    // Left as written: no predicate (libxml2 walks once already), a
    // predicate that is or may be a position, an axis, a node type, quotes.
    {"//a", "//a"},
    {"//li[1]", "//li[1]"},
    {"//li[@class][2]", "//li[@class][2]"},
    {"//li[last()]", "//li[last()]"},
    {"//li[position() > 1]", "//li[position() > 1]"},
    {"//li[count(a)]", "//li[count(a)]"},
    {"//li[string-length(.)]", "//li[string-length(.)]"},
    {"//li[@n + 1]", "//li[@n + 1]"},
    {"//li[.5]", "//li[.5]"},
    {"//li[$n]", "//li[$n]", false},
    {"//li[@x=$n]", "//li[@x=$n]", false},
    {"//li[*]", "//li[*]"},
    {"//li[(@a)]", "//li[(@a)]"},
    {"//text()[normalize-space()]", "//text()[normalize-space()]"},
    {"//self::p[@x]", "//self::p[@x]"},
    {"//@href", "//@href"},
    {"//a[contains(@href,'//x[@y]')]", "/descendant::a[contains(@href,'//x[@y]')]"},
    {"//a[@href='x", "//a[@href='x", false},
    {"//a[@href", "//a[@href", false},
};

TEST(DescendDirectly, RewritesOnlyStepsWhosePredicatesTestTheNode) {
  for (const Rewrite& r : kRewrites) {
    EXPECT_EQ(descend_directly(r.expr), r.asked) << r.expr;
  }
}

// A page with nesting where the child axis and the descendant axis part:
// lists in lists, links at several depths, attributes on both.
constexpr const char* kPage = R"html(<html><body>
<nav class="menu"><ul><li class="a"><a href="/1">one</a>
  <ul><li class="b"><a href="/2" aria-current="page">two</a></li><li>three</li></ul></li>
  <li class="c" aria-expanded="false"><span tabindex="0">four</span></li></ul></nav>
<main><div class="crumb"><a href="/1">one</a> <a href="#top">top</a></div>
<div onclick="x()"><div tabindex="1"><p>Deep <b>text</b></p></div></div>
<p style="background-image: url(x.png)">  </p><h2>Head</h2><h3>Sub</h3>
<a href="/3"><img src="a.png"><img src="b.png"></a></main></body></html>)html";

std::vector<const xmlNode*> as_written(const Doc& doc, const Node& from, const char* expr) {
  xmlXPathContextPtr ctx = xmlXPathNewContext(doc.raw());
  ctx->node = from.raw();
  xmlXPathObjectPtr got = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expr), ctx);
  std::vector<const xmlNode*> nodes;
  if (got != nullptr && got->nodesetval != nullptr) {
    for (int i = 0; i < got->nodesetval->nodeNr; ++i) nodes.push_back(got->nodesetval->nodeTab[i]);
  }
  xmlXPathFreeObject(got);
  xmlXPathFreeContext(ctx);
  return nodes;
}

std::vector<const xmlNode*> asked(const Node& from, const char* expr) {
  std::vector<const xmlNode*> nodes;
  for (const Node& n : from.xpath(expr)) nodes.push_back(n.raw());
  return nodes;
}

TEST(DescendDirectly, RewrittenExpressionsSelectWhatTheWrittenOnesSelect) {
  Doc doc = parse_html(kPage);
  Node root = doc.root();
  Node nav = root.xpath("//nav").at(0);
  Node main = root.xpath("//main").at(0);
  for (const Node& from : {root, nav, main}) {
    for (const Rewrite& r : kRewrites) {
      if (!r.evaluable) continue;
      EXPECT_EQ(asked(from, r.expr), as_written(doc, from, r.expr)) << r.expr;
    }
    for (const char* expr :
         {"//ul[@class or li]/li[1]", ".//li[@class]", ".//a[@href][not(@aria-current)]",
          "//*[@tabindex or @onclick][not(@role)]", "//li[ul]//a[@href]",
          "//*[contains(@style,'url(')]", "//li[@class and a]"}) {
      EXPECT_EQ(asked(from, expr), as_written(doc, from, expr)) << expr;
    }
  }
  // The positional predicates the rewrite leaves alone do part the axes.
  EXPECT_EQ(root.xpath("//li[1]").size(), 2u);
  EXPECT_EQ(root.xpath("/descendant::li[1]").size(), 1u);
}

}  // namespace
}  // namespace zelto::crawl
