// Skeletons, template keys and sample family keys over the crawl's own
// HTML parser. The golden skeletons pin the parser's tree: template keys
// live on in ticket keys from crawl to crawl, so a parser that builds a
// different tree must show up here first.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include "core/digest.h"
#include "crawl/crawler/html/html.h"
#include "crawl/templates/templates.h"

namespace zelto::templates {
namespace {

// Finds the body among the children of the root element, which the document must have. The node
// belongs to the document's tree, so the Doc has to outlive every use of it. Returns null when
// there is no body.
const xmlNode* body(const crawl::Doc& d) {
  for (const xmlNode* c = xmlDocGetRootElement(d.raw())->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE &&
        std::string_view(reinterpret_cast<const char*>(c->name)) == "body")
      return c;
  return nullptr;
}

std::string skel(const std::string& html, int depth = TEMPLATE_DEPTH) {
  // Held in a local so that the tree is still alive while skeleton walks it.
  crawl::Doc d = crawl::parse_html(html);
  return skeleton(body(d), depth);
}

const char* kWorked =
    "<html><body class='archive category paged'>"
    "<header><nav><a href=/>Home</a><ul><li><a>1</a></li><li><a>2</a></li><li><a>3</a></li></ul>"
    "</nav></header><!-- a comment -->"
    "<main><h1>News</h1><p>one</p><p>two</p><p>three <span>x</span></p>"
    "<div><img src=a.png><h2>A</h2></div><div><img src=b.png><h2>B</h2></div></main>"
    "<script>var x = 1;</script><footer><p>(c)</p></footer></body></html>";

TEST(Skeleton, WorkedExample) {
  crawl::Doc d = crawl::parse_html(kWorked);
  // The three li elements, the three p elements and the two equal divs each fold into one entry
  // with a plus. The links, span, images, comment and script leave no trace.
  const std::string want = "header(nav(ul(li()+))),main(h1(),p()+,div(h2())+),footer(p())";
  EXPECT_EQ(skeleton(body(d)), want);
  auto [key, hash] = template_of_doc("https://e.com/news/page/2/", d.raw());
  // A known word among the body classes replaces the hashed key, but the hash returned beside it
  // is still taken from the skeleton.
  EXPECT_EQ(key, "category-paged");
  EXPECT_EQ(hash, sha1_hex(want).substr(0, 8));
  EXPECT_EQ(sample_family_of_doc("https://e.com/news/page/2/", d.raw()), "category-paged");

  std::string plain = kWorked;
  // The 31 characters are the class attribute with its leading space, which leaves a bare body
  // tag. With the classes gone, the paged suffix can only come from /page/2/ in the address.
  plain.replace(plain.find(" class='archive category paged'"), 31, "");
  crawl::Doc p = crawl::parse_html(plain);
  EXPECT_EQ(template_of_doc("https://e.com/news/page/2/", p.raw()).first, "t-" + hash + "-paged");
  EXPECT_EQ(sample_family_of_doc("https://e.com/news/page/2/", p.raw()), "s-" + hash + "-paged");
}

// The parser's tree as the skeleton sees it, for markup that parsers
// disagree about.
TEST(Skeleton, GoldenTrees) {
  // Only neighbours of equal shape fold: li, div, li stays three entries, while a skipped span or
  // comment between paragraphs does not break their run. Several cases pin the parser's repairs,
  // such as a div closing an open p, or center ending up beside font instead of inside it.
  const std::pair<const char*, const char*> cases[] = {
      {"<ul><li>a<li>b<li>c</ul>", "ul(li()+)"},
      {"<li>x</li><div></div><li>y</li>", "li(),div(),li()"},
      {"<div></div><div></div><div></div><div></div><div></div>", "div()+"},
      {"<p>a</p><!-- c --><p>b</p><span>s</span><p>c</p><script></script><p>d</p>", "p()+"},
      {"<p>a<div>b</div>", "p(),div()"},
      {"<table><tr><td>1</td><td>2</td></tr></table>", "table(tr(td()+))"},
      {"<form><input><select><option>1<option>2</select></form>", "form(select(option()+))"},
      {"<dl><dt>a<dd>b<dt>c<dd>d</dl>", "dl(dt(),dd(),dt(),dd())"},
      {"<main><article><section><h2>x</h2><p>y</p></section></article></main>",
       "main(article(section(h2(),p())))"},
      {"<svg><g><path/></g></svg><picture><source><img></picture><i>x</i>", ""},
      {"<DIV><P>Upper</P></DIV>", "div(p())"},
      {"<div><p>unclosed<div>inner</div></div>", "div(p(),div())"},
      {"<font><center>old</center></font>", "font(),center()"},
      {"text only", ""},
      {"", ""},
  };
  for (const auto& [inside, want] : cases) {
    std::string html = std::string("<html><body>") + inside + "</body></html>";
    EXPECT_EQ(skel(html), want) << inside;
  }
}

TEST(Skeleton, DepthLimits) {
  std::string deep = "<html><body>";
  // Fourteen levels go in and twelve come out, the default depth; the innermost one kept prints as
  // an empty div().
  for (int i = 0; i < 14; ++i) deep += "<div>";
  deep += "</body></html>";
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += "div(";
  for (int i = 0; i < 12; ++i) twelve += ")";
  EXPECT_EQ(skel(deep), twelve);
  EXPECT_EQ(skel(deep, 0), "");
  // At depth 1 both divs look alike and fold. At depth 2 one holds p() and the other p()+, so they
  // stay apart.
  EXPECT_EQ(skel("<html><body><div><p>a</p></div><div><p>a</p><p>b</p></div></body></html>", 1),
            "div()+");
  EXPECT_EQ(skel("<html><body><div><p>a</p></div><div><p>a</p><p>b</p></div></body></html>", 2),
            "div(p()),div(p()+)");
}

TEST(TemplateKey, Table) {
  struct Case {
    const char* body_attrs;
    const char* url;
    const char* want;  // "t-" stands for the hashed key
  };
  // The suffix needs page and a number as the last two path segments, or the class paged; a query
  // neither supplies it nor gets in its way. Class words match by exact case, so Home falls back
  // to the hash.
  const Case cases[] = {
      {" class='single single-post'", "https://e.com/a", "single-post"},
      {" class='home page'", "https://e.com/a", "page"},
      {" class='Home'", "https://e.com/a", "t-"},
      {" class='  paged  '", "https://e.com/a", "t--paged"},
      {"", "https://e.com/page/2", "t--paged"},
      {"", "https://e.com/news/page/2/", "t--paged"},
      {"", "https://e.com/page/10/", "t--paged"},
      {"", "https://e.com/news/page/2/amp/", "t-"},
      {"", "https://e.com/news/pages/2/", "t-"},
      {"", "https://e.com/news?page=2", "t-"},
      {" class='search'", "https://e.com/page/3?x=1", "search-paged"},
  };
  for (const auto& c : cases) {
    crawl::Doc d = crawl::parse_html(std::string("<html><body") + c.body_attrs +
                                     "><main><p>x</p></main></body></html>");
    auto [key, hash] = template_of_doc(c.url, d.raw());
    std::string want = c.want;
    // Puts the page's own hash after the prefix, so "t--paged" becomes "t-", the hash, then
    // "-paged". The table thus stays valid if the skeleton text changes.
    if (want.starts_with("t-")) want.insert(2, hash);
    EXPECT_EQ(key, want) << c.body_attrs << " " << c.url;
    EXPECT_EQ(hash.size(), 8u);
  }
}

TEST(TemplateKey, SameSkeletonDespiteTextAttributesAndInlineMarkup) {
  crawl::Doc a = crawl::parse_html(
      "<html><body><div id=a class=x><p>One "
      "<b>bold</b></p></div><ul><li>1<li>2</ul></body></html>");
  crawl::Doc b = crawl::parse_html(
      "<html><body><div id=b><p>Two <a href=#>link</a><img src=x></p></div><ul><li>1<li>2<li>3"
      "</ul><script>x</script></body></html>");
  // Compares key and hash together. Two list items and three both give li()+, and the bold text,
  // link, image and script are not part of the skeleton.
  EXPECT_EQ(template_of_doc("https://e.com/1", a.raw()),
            template_of_doc("https://e.com/2", b.raw()));
}

TEST(TemplateKey, EmptyBodyHashesTheEmptyText) {
  // The span and the comment add nothing to the skeleton, yet the page still gets a hashed key;
  // "unparsed" is kept for a missing document.
  crawl::Doc d = crawl::parse_html("<html><body><span>x</span><!-- y --></body></html>");
  EXPECT_EQ(template_of_doc("https://e.com/", d.raw()).first, "t-da39a3ee");
}

TEST(SampleFamily, CoarserThanTheTemplate) {
  // Two pages that differ only seven levels down share a family.
  std::string top = "<html><body>";
  // Six divs put the p and the ul on level seven, within the template's twelve levels but below
  // the family's cut.
  for (int i = 0; i < 6; ++i) top += "<div>";
  crawl::Doc a = crawl::parse_html(top + "<p>x</p></body></html>");
  crawl::Doc b = crawl::parse_html(top + "<ul><li>x</ul></body></html>");
  EXPECT_NE(template_of_doc("https://e.com/a", a.raw()),
            template_of_doc("https://e.com/b", b.raw()));
  std::string fa = sample_family_of_doc("https://e.com/a", a.raw());
  EXPECT_EQ(fa, sample_family_of_doc("https://e.com/b", b.raw()));
  EXPECT_TRUE(fa.starts_with("s-"));
  // The prefix s- and eight hash digits, with no paged suffix for this address.
  EXPECT_EQ(fa.size(), 10u);
  // A null document is a valid argument and gives a fixed key; the template's hash is then empty
  // instead of eight digits.
  EXPECT_EQ(sample_family_of_doc("https://e.com/x", nullptr), "unparsed");
  EXPECT_EQ(template_of_doc("https://e.com/x", nullptr),
            (std::pair<std::string, std::string>{"unparsed", ""}));
}

}  // namespace
}  // namespace zelto::templates
