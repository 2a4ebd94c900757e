// The conversion of one page's content: chrome left out, inline Markdown,
// blocks, lists and tables, each as a table of small pages and the
// Markdown they must give. The page's address is https://e.com/d/p.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include "crawl/crawler/html/html.h"
#include "outputs/markdown/markdown.h"

namespace zelto::markdown {
namespace {

const std::string URL = "https://e.com/d/p";

// The Markdown of a page without its three front matter lines.
std::string content(const std::string& html) {
  std::string md = page_markdown(URL, html);
  std::size_t at = 0;
  // The three lines are the opening dashes, the url and the closing dashes. The count holds
  // because no PageMeta is passed here; its filled fields would add lines.
  for (int i = 0; i < 3; ++i) at = md.find('\n', at) + 1;
  return md.substr(at);
}

// why does not take part in the comparison; it is printed with the HTML when a case fails.
struct Case {
  const char* why;
  const char* html;
  const char* markdown;  // the content, without its final line feed
};

void expect_all(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // EXPECT and not ASSERT, so one failing case does not hide those after it. Exactly one line
    // feed is added, so a stray blank line at the end fails as well.
    EXPECT_EQ(content(c.html), std::string(c.markdown) + "\n") << c.why << "\n" << c.html;
  }
}

// Several cases set a near miss beside what is left out, so a rule made looser or tighter shows
// up. The mere presence of hidden counts, even as hidden='false', while aria-hidden must be
// exactly true. Class names are matched by whole words: cookie-banner goes because of cookie, but
// visuallyhidden is one word and stays.
TEST(Chrome, LeavesOutMenusFootersFiltersHiddenPartsAndEmbeds) {
  // content() adds no wrapper, so each case brings its own main, or a body that is itself the
  // content. The last two cases need the second form: a header goes as a direct child of the body
  // and stays inside a section.
  expect_all({
      {"nav and aside tags", "<main><p>a</p><nav>menu words</nav><aside>x</aside><p>b</p></main>",
       "a\n\nb"},
      {"role navigation in any case; a role of two words is not split",
       "<main><div role='Navigation'>gone</div><div role='navigation main'>kept</div></main>",
       "kept"},
      {"hidden with any value; aria-hidden only as exactly true",
       "<main><p hidden='false'>h1</p><p aria-hidden='true'>h2</p><p aria-hidden='TRUE'>shown</p>"
       "</main>",
       "shown"},
      {"class and id words: menu, filters, cookie, skip, visually, srOnly; id nav",
       "<main><ul class='menu-items'><li>m</li></ul><div class='product-filters'>f</div>"
       "<div class='cookie-banner'>c</div><a class='skip-link' href='#x'>s</a>"
       "<span class='visually-hidden'>v</span><span class='srOnly'>o</span>"
       "<div class='main' id='nav'>n</div><p>left</p></main>",
       "left"},
      {"whole words only: sr-only, sort-by, visuallyhidden, nav2 and the class hidden stay",
       "<main><p class='sr-only'>one</p><p class='sort-by'>two</p><p class='visuallyhidden'>three"
       "</p><p class='nav2'>four</p><p class='hidden'>five</p></main>",
       "one\n\ntwo\n\nthree\n\nfour\n\nfive"},
      {"a chrome child inside a paragraph drops its words, not the text after it",
       "<main><p>before <span hidden>secret</span>after</p></main>", "before after"},
      {"the body's own header and footer go when the body is the content",
       "<body><header>top</header><p>text</p><footer>Open Tuesday</footer></body>", "text"},
      {"a header inside a section is content",
       "<body><section><header>kept</header></section>"
       "<footer>gone</footer></body>",
       "kept"},
  });
}

// A code fence is one backtick longer than the longest run inside: a`b has a run of one and gets
// two, ``x has a run of two and gets three. Text that starts or ends with a backtick is also set
// off by blanks, or its own backticks would merge with the fence. A link whose target is refused
// keeps its words, but an image with a data: src gives nothing, even with a data-src beside it.
TEST(Inline, FormatsLinksImagesEmphasisAndCode) {
  expect_all({
      {"markup characters escaped, others not", "<main><p>a*b_c[d]e|f`g\\h # > 1. ok</p></main>",
       "a\\*b\\_c\\[d\\]e\\|f\\`g\\\\h # > 1. ok"},
      {"links resolve against the page; a fragment keeps the page address",
       "<main><p><a href='q'>rel</a> <a href=' /r '>root</a> <a href='#top'>frag</a></p></main>",
       "[rel](https://e.com/d/q) [root](https://e.com/r) [frag](https://e.com/d/p#top)"},
      {"javascript and data in any case give the text alone; no href too",
       "<main><p><a href='JavaScript:go()'>js</a> <a href='DATA:x'>dt</a> <a>none</a></p></main>",
       "js dt none"},
      {"only http(s), mailto and tel targets stay",
       "<main><p><a href='mailto:a@e.com'>m</a> <a href='tel:+1'>t</a> <a href='ftp://e.com/f'>"
       "f</a> <a href='file:///etc/passwd'>x</a> <a href='vbscript:run'>v</a></p></main>",
       "[m](mailto:a@e.com) [t](tel:+1) f x v"},
      {"a target with blanks, angle brackets or parentheses stands in angle brackets",
       "<main><p><a href='/a b'>sp</a> <a href='/w_(x)'>par</a> <a href='/l%3C'>ok</a>"
       " <a href='/x&lt;y&gt;'>lt</a></p></main>",
       "[sp](<https://e.com/a b>) [par](<https://e.com/w_(x)>) [ok](https://e.com/l%3C)"
       " [lt](<https://e.com/x\\<y\\>>)"},
      {"images: data-src when src is empty; a data: src is not replaced",
       "<main><p><img src='' data-src='i.png' alt='A*'> <img src='data:x' data-src='j.png'>"
       " <img alt='none'>after</p></main>",
       "![A\\*](https://e.com/d/i.png) after"},
      {"a linked image", "<main><p><a href='/z'><img src='/i.png' alt='i'></a></p></main>",
       "[![i](https://e.com/i.png)](https://e.com/z)"},
      {"emphasis nests; blank emphasis gives nothing",
       "<main><p><strong>a <em>b</em></strong> <em> </em>c</p></main>", "**a *b*** c"},
      {"code keeps its text as it is", "<main><p><code> a*b </code> <code> </code></p></main>",
       "` a*b `"},
      {"code holding backticks gets a longer fence",
       "<main><p><code>a`b</code> <code>``x</code> <code>y`</code></p></main>",
       "``a`b`` ``` ``x ``` `` y` ``"},
      {"a hard break between two texts", "<main><p>one<br>two</p></main>", "one  \ntwo"},
      {"a comment between two texts leaves both", "<main><p>a<!-- c -->b</p></main>", "ab"},
      {"a form's own text goes, its label stays",
       "<main><p>x <form>caption<label>Name</label></form></p></main>", "x"},
  });
}

// Blocks are joined by one blank line. An empty heading gives no block, but an empty pre still
// gives its fences and an empty blockquote its mark. Inside a container each inline child becomes
// a block of its own with its words alone, so the link around "this" loses its address. The limit
// of one blank line holds inside a code block too: four line feeds in a pre come out as two.
TEST(Blocks, TurnsEachChildIntoItsBlock) {
  expect_all({
      {"headings by level; an empty one and an h7 are no headings",
       "<main><h2>Prices</h2><h4> <nav>x</nav></h4><h7>seven</h7></main>", "## Prices\n\nseven"},
      {"a pre keeps its text, without the line feeds at its end",
       "<main><pre>x = 1\n  <button>Copy</button>\n\n</pre><pre></pre></main>",
       "```\nx = 1\n  Copy\n```\n\n```\n\n```"},
      {"a blockquote of two paragraphs; an empty one",
       "<main><blockquote><p>One</p><p>Two</p></blockquote><blockquote></blockquote></main>",
       "> One\n> \n> Two\n\n>"},
      {"a blockquote's leading text is lost beside an inline child",
       "<main><blockquote>Said:<span>this</span></blockquote></main>", "> this"},
      {"a rule and a standing image", "<main><hr><img src='/a.png' alt='x'>tail</main>",
       "---\n\n![x](https://e.com/a.png)\n\ntail"},
      {"a container's text, its inline children one by one, and tails",
       "<main><div>Read <a href='/t'>this</a> now</div></main>", "Read\n\nthis\n\nnow"},
      {"a span holding a p is a container", "<main><span>lead<p>para</p></span></main>",
       "lead\n\npara"},
      {"a comment in a container drops the text after it",
       "<main><div><p>a</p><!-- c -->lost</div></main>", "a"},
      {"tail white space collapses and trims",
       "<main><div><p>a</p>  more\xC2\xA0 text </div></main>", "a\n\nmore text"},
      {"three line feeds inside a block close to one blank line",
       "<main><pre>a\n\n\n\nb</pre></main>", "```\na\n\nb\n```"},
  });
}

// Numbers count the items written, not those in the HTML: with the middle one of three left out,
// the last is 2. Indentation follows depth whatever the kind of list, so c on the third level
// stands after four blanks. Only li children count, so text or a list placed directly in a ul is
// dropped. An item that holds nothing but a list keeps its own bare bullet, so the inner list has
// a parent line.
TEST(Lists, NumberIndentAndDropChromeItems) {
  expect_all({
      {"bullets and numbers; start is ignored",
       "<main><ul><li>a</li><li>b</li></ul><ol start='5'><li>a</li><li>b</li></ol></main>",
       "- a\n- b\n\n1. a\n2. b"},
      {"a chrome item leaves no gap in the numbering",
       "<main><ol><li>a</li><li class='menu'>x</li><li>c</li></ol></main>", "1. a\n2. c"},
      {"nested lists indent two blanks a level; text after a nested list is lost",
       "<main><ul><li>a<ol><li>b<ul><li>c</li></ul></li></ol>lost</li></ul></main>",
       "- a\n  1. b\n    - c"},
      {"an item holding only a list; a list inside a div of an item is text",
       "<main><ul><li><ul><li>x</li></ul></li><li><div>d<ul><li>e</li></ul></div></li></ul>"
       "</main>",
       "- \n  - x\n- de"},
      {"no items, or chrome items only, give nothing",
       "<main><ul>text<ul><li>x</li></ul></ul><ul><li hidden>h</li></ul><p>end</p></main>", "end"},
  });
}

// The widest row sets the width: the row with three cells makes the lone a get two empty ones. The
// first row that has text becomes the header, even when its cells are td, because a pipe table
// needs one. Bars are escaped inside code as well, since a bare one would end the cell. A nested
// table is written twice: its text joins the outer cell, giving oi, and its row i then follows.
TEST(Tables, BecomePipeTables) {
  expect_all({
      {"header row, separator, rows",
       "<main><table><tr><th>Name</th><th>Price</th></tr><tr><td>Tea</td><td>3</td></tr></table>"
       "</main>",
       "| Name | Price |\n| --- | --- |\n| Tea | 3 |"},
      {"short rows are filled; empty rows dropped; a br is a blank; every bar escaped, in code too",
       "<main><table><caption>cap</caption><tr><td>a</td></tr><tr><td> </td></tr>"
       "<tr><td>x<br>y</td><td>p|q</td><td><code>r|s</code></td></tr></table></main>",
       "| a |  |  |\n| --- | --- | --- |\n| x y | p\\|q | `r\\|s` |"},
      {"a table without text gives nothing", "<main><table><tr><td> </td></tr></table>end</main>",
       "end"},
      {"a nested table's rows follow the row holding them",
       "<main><table><tr><td>o<table><tr><td>i</td></tr></table></td></tr><tr><td>z</td></tr>"
       "</table></main>",
       "| oi |\n| --- |\n| i |\n| z |"},
  });
}

TEST(Page, FrontMatterTitleHeadingAndContentRoot) {
  // description and canonical are set but empty, and the text expected below has no line for
  // either.
  PageMeta meta{.title = "Caf\xC3\xA9 \"best\"",
                .description = "",
                .canonical = "",
                .status = 200,
                .fetched = "July 3, 2024, 4:46 AM CDT"};
  EXPECT_EQ(page_markdown("https://e.com/\xC3\xA9", "<main><h2>Tea</h2></main>", "", meta),
            "---\nurl: \"https://e.com/\\u00e9\"\ntitle: \"Caf\xC3\xA9 \\\"best\\\"\"\n"
            "status: 200\nfetched: \"July 3, 2024, 4:46 AM CDT\"\n---\n"
            "# Caf\xC3\xA9 \"best\"\n\n## Tea\n");
  EXPECT_EQ(page_markdown("https://e.com/", "<main><h1>Own</h1></main>", "", meta).find("# Caf"),
            std::string::npos)
      << "a page with its own # heading gets no title heading";
  // Without a PageMeta the url is the only field, and no title heading is added.
  EXPECT_EQ(page_markdown("https://e.com/", "<p>x</p>"), "---\nurl: \"https://e.com/\"\n---\nx\n");
  // The literal is split because a hex escape takes in each hex digit that follows: written in one
  // piece, the b after \x85 and the c after \xA8 would become part of the escape.
  PageMeta odd{.title = std::string("a\xC2\x85"
                                    "b\xE2\x80\xA8"
                                    "c\x7F")};
  // The closing dashes come straight after the title, so a status left at its default writes no
  // line.
  EXPECT_NE(page_markdown("https://e.com/", "<p>x</p>", "", odd)
                .find("\ntitle: \"a\\u0085b\\u2028c\\u007f\"\n---\n# a"),
            std::string::npos)
      << "characters a YAML reader refuses are escaped";

  // These cases fix how the content element is chosen: the first in the page of a main element or
  // a role of main, then an article if there is just one, else the body. In the base case the
  // first base has no href and is passed over; /docs/ resolves against the page, and x against
  // that.
  expect_all({
      {"role main before a main element wins",
       "<body><div role='main'><p>first</p></div><main><p>second</p></main></body>", "first"},
      {"the content element's own text is never written", "<main>own<p>p</p></main>", "p"},
      {"a single article", "<body><p>out</p><article><p>in</p></article></body>", "in"},
      {"two articles: the whole body",
       "<body><header>h</header><article>a</article><article>b</article></body>", "a\n\nb"},
      {"a base element anywhere, the first with href, relative to the page",
       "<head><base target='x'><base href='/docs/'><base href='/no/'></head>"
       "<main><p><a href='x'>l</a></p></main>",
       "[l](https://e.com/docs/x)"},
  });
  // No document is returned for an empty body, not even its front matter.
  EXPECT_THROW(page_markdown(URL, ""), Error) << "an empty body fails";
}

// A tree built by hand, deeper than the parser ever nests: the walk gives
// the page up with a sentence instead of running out of stack.
TEST(Depth, AWalkPastTheLimitGivesThePageUp) {
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  xmlNodePtr top = xmlNewNode(nullptr, BAD_CAST "main");
  // As root, top belongs to the document, and so does each node added below it.
  xmlDocSetRootElement(doc, top);
  xmlNodePtr at = top;
  // at moves to the new node each time, so each div is the child of the one before and the tree
  // ends 5,000 levels below main.
  for (int i = 0; i < 5'000; ++i) at = xmlNewChild(at, nullptr, BAD_CAST "div", nullptr);
  xmlNodeAddContent(at, BAD_CAST "deep");
  // The test does not free doc itself; from here on it works through this object.
  crawl::Doc owned(doc);
  MD md("https://e.com/");
  std::vector<std::string> out;
  try {
    md.blocks(owned.root(), out);
    // FAIL returns from the test and throws nothing, so the catch below cannot mistake it for the
    // expected error.
    FAIL() << "a walk 5,000 levels deep must stop";
  } catch (const DepthError& e) {
    EXPECT_NE(std::string(e.what()).find("levels deep"), std::string::npos);
  }
  // The block walk above was broken off partway. A new MD keeps whatever state it left from
  // deciding this check, which shows that the inline walk has a limit too.
  MD fresh("https://e.com/");
  std::string inline_text;
  EXPECT_THROW(inline_text = fresh.inline_(owned.root()), DepthError);
}

// This has twice the nesting of the hand-built tree that must fail, yet it converts, because it
// goes through the parser, which keeps its tree shallower. The limit on the walk must therefore
// stay above the depth the parser can give.
TEST(Depth, APageNestedTenThousandDeepConverts) {
  std::string html = "<main>";
  for (int i = 0; i < 10'000; ++i) html += "<div>";
  html += "bottom";
  for (int i = 0; i < 10'000; ++i) html += "</div>";
  html += "<p>after</p></main>";
  // Both parts matter: the text at the deepest point is kept, and the paragraph after the closing
  // tags is still a block of its own.
  EXPECT_EQ(content(html), "bottom\n\nafter\n");
}

}  // namespace
}  // namespace zelto::markdown
