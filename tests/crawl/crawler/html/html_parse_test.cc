// HTML parsing and the document adapter.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

#include "crawl/crawler/html/document.h"
#include "crawl/crawler/html/html.h"

namespace zelto::crawl {
namespace {

using namespace std::string_literals;

// Names are compared byte for byte, so an underscore and a hyphen spelling count as two different
// entries.
bool cached(const std::string& name) {
  for (const std::string& n : parser_cache_names()) {
    if (n == name) return true;
  }
  return false;
}

// The count is read after the first utf-8 parse, because a parser for that name may or may not
// exist when the test starts. What must hold is that the two later parses, one naming the encoding
// and one leaving it out, add none.
TEST(ParseHtml, MakesOneParserPerEncodingAndReusesIt) {
  parse_html("<p>first</p>", "utf-8");
  std::size_t made = parsers_created();
  EXPECT_TRUE(cached("utf-8"));
  parse_html("<p>second</p>", "utf-8");
  parse_html("<p>third</p>");  // the default is UTF-8
  EXPECT_EQ(parsers_created(), made);
}

// The byte E9 is é in cp1252, but followed by "<" it is malformed UTF-8. The title can come out as
// "café" only if the argument wins over the meta tag.
TEST(ParseHtml, ReadsTheBytesInTheGivenEncodingWhateverTheMetaTagSays) {
  Doc doc = parse_html("<meta charset=\"utf-8\"><title>caf\xE9</title>", "cp1252");
  EXPECT_EQ(doc.root().xpath_string("string(//title)"), "café");
}

TEST(ParseHtml, UnderscoreNamesAreReadToo) {
  // euc_jp: libxml2 knows it directly (through ICU) or as euc-jp.
  Doc doc = parse_html("<title>\xC6\xFC\xCB\xDC</title>", "euc_jp");
  // EUC-JP uses two bytes for each of these characters: C6 FC is 日 and CB DC is 本.
  EXPECT_EQ(doc.root().xpath_string("string(//title)"), "日本");
}

TEST(ParseHtml, AnEncodingNobodyKnowsFails) {
  EXPECT_THROW(parse_html("<p>x</p>", "no_such-encoding"), UnknownEncodingError);
  // A failed lookup must leave no entry behind, neither under the name as given nor under its
  // hyphen spelling. An empty name fails as well; it does not stand for the default that applies
  // when the argument is left out.
  EXPECT_FALSE(cached("no_such-encoding"));
  EXPECT_FALSE(cached("no-such-encoding"));
  EXPECT_THROW(parse_html("<p>x</p>", ""), UnknownEncodingError);
}

TEST(ParseHtml, ABodyWithoutDocumentFailsAndTheParserStays) {
  // This parse puts the utf-8 parser in the cache, so the last check can tell whether the three
  // failures below have pushed it out.
  parse_html("<p>x</p>", "utf-8");
  for (const char* body : {"", "   ", "<!-- only a comment -->"}) {
    EXPECT_THROW(parse_html(body, "utf-8"), HtmlParseError) << '"' << body << '"';
  }
  EXPECT_TRUE(cached("utf-8"));
}

TEST(ParseHtml, AFragmentGetsAWholeTree) {
  Doc doc = parse_html("<a href=/x>link</a>");
  EXPECT_EQ(doc.root().tag(), "html");
  EXPECT_EQ(doc.root().xpath("//a").size(), 1u);
}

TEST(ParseHtml, NamesAreLowerCaseAndValuesKeepTheirCase) {
  Doc doc = parse_html("<DIV ID=Main Class='A b'><A HREF='/X'>x</A></DIV>");
  Node div = doc.root().xpath("//div").at(0);
  EXPECT_EQ(div.tag(), "div");
  EXPECT_EQ(div.get("id"), "Main");
  EXPECT_EQ(div.get("class"), "A b");
  EXPECT_EQ(div.children().at(0).get("href"), "/X");
}

// A noscript element holds its content as one text node, as a browser with
// scripts on builds it; what follows the element is the page's again.
TEST(ParseHtml, NoscriptHoldsItsContentAsText) {
  // h1s counts the h1 elements left in the tree. The expected text is markup written out again,
  // not the source bytes: href=/x comes back as href="/x", and H1 as h1. A case with an empty
  // noscript_text leaves the text unchecked.
  struct Case {
    std::string html;
    std::size_t h1s;
    std::string noscript_text;
  } cases[] = {
      {"<body><noscript><h1>No scripts</h1></noscript><h1>Page</h1></body>", 1,
       "<h1>No scripts</h1>"},
      {"<body><noscript><div><p>a <a href=/x>b</a></p></div></noscript><p>c</p></body>", 0,
       "<div><p>a <a href=\"/x\">b</a></p></div>"},
      {"<body><noscript>plain text</noscript><h1>Page</h1></body>", 1, "plain text"},
      {"<body><noscript><noscript><h1>in</h1></noscript></noscript><h1>Page</h1></body>", 1, ""},
      {"<body><NOSCRIPT><H1>Up</H1></NOSCRIPT>tail<h1>Page</h1></body>", 1, "<h1>Up</h1>"},
  };
  for (const auto& c : cases) {
    Doc doc = parse_html(c.html);
    EXPECT_EQ(doc.root().xpath("//h1").size(), c.h1s) << c.html;
    // The star matches elements only, so the text node inside a noscript passes, while an element
    // at any depth below one fails.
    EXPECT_TRUE(doc.root().xpath("//noscript//*").empty()) << c.html;
    auto noscripts = doc.root().xpath("//noscript");
    ASSERT_FALSE(noscripts.empty()) << c.html;
    if (!c.noscript_text.empty()) {
      EXPECT_EQ(noscripts[0].text_content(), c.noscript_text) << c.html;
    }
    // An h1 that had escaped from a noscript would read "No scripts", "in" or "Up" here.
    for (Node h1 : doc.root().xpath("//h1")) EXPECT_EQ(h1.text_content(), "Page") << c.html;
  }
  // The text after the noscript stays in the same paragraph, so the string value of p is the
  // noscript's text followed by "after".
  Doc tail = parse_html("<body><p><noscript><b>x</b></noscript>after</p></body>");
  EXPECT_EQ(tail.root().xpath_string("string(//p)"), "<b>x</b>after");
}

// The text fallback: the decoded text loses a leading XML declaration only.
TEST(ParseDecodedHtml, DropsOnlyALeadingXmlDeclaration) {
  // A declaration that is not dropped shows up in the tree as a processing instruction, so the
  // count is 0 where it was removed and 1 where it stayed.
  struct Case {
    const char* why;
    std::string text;
    std::size_t processing_instructions;
  };
  const Case cases[] = {
      {"leading declaration with white space",
       "  \n<?xml version=\"1.0\" encoding=\"koi8-r\"?>"
       "<html><body><p>x</p></body></html>",
       0},
      {"declaration in capitals stays", "<?XML version=\"1.0\"?><html><body><p>x</p></body></html>",
       1},
      {"declaration after a comment stays",
       "<!-- c --><?xml version=\"1.0\"?><html><body><p>x</p></body></html>", 1},
  };
  for (const auto& c : cases) {
    Doc doc = parse_decoded_html(c.text);
    // The union is a node set, so an instruction that both paths find is counted once.
    EXPECT_EQ(
        doc.root().xpath_number("count(//processing-instruction() | /processing-instruction())"),
        static_cast<double>(c.processing_instructions))
        << c.why;
    EXPECT_EQ(doc.root().xpath_string("string(//p)"), "x") << c.why;
  }
}

// A tail is the text between an element's end and the next node, here the comment, so b's tail is
// " three" and stops there. set_tail replaces that text and an empty string removes it.
TEST(Document, TextTailAndTextContent) {
  Doc doc = parse_html("<body><p>one <b>two</b> three<!-- c --><i>four</i></p></body>");
  Node p = doc.root().xpath("//p").at(0);
  Node b = p.children().at(0);
  EXPECT_EQ(p.text(), "one ");
  EXPECT_EQ(b.text(), "two");
  EXPECT_EQ(b.tail(), " three");
  EXPECT_EQ(p.text_content(), "one two threefour");  // comments do not count
  b.set_tail(" 3");
  EXPECT_EQ(p.text_content(), "one two 3four");
  b.set_tail("");
  EXPECT_EQ(p.text_content(), "one twofour");
  // Child 1 is the i element, as comments are not among the children. Were the comment counted,
  // the "!" would land before "four" instead of after it.
  p.children().at(1).set_tail("!");
  EXPECT_EQ(p.text_content(), "one twofour!");
}

// Every node below n with its type, name and text, so that two text nodes
// side by side differ from one that holds both.
std::string shape(const xmlNode* n) {
  std::string out;
  // Siblings are taken by the loop and children by recursion, so the string follows document
  // order. A paragraph holding "a" gives (1 p(3 text 'a')), where two adjacent text nodes would
  // give two bracketed groups.
  for (; n != nullptr; n = n->next) {
    auto text = [](const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; };
    out += "(" + std::to_string(n->type) + " " + text(n->name);
    if (n->type != XML_ELEMENT_NODE) out += " '" + std::string(text(n->content)) + "'";
    out += shape(n->children) + ")";
  }
  return out;
}

// prefix_tail(" ") leaves the tree set_tail(" " + tail()) leaves, whatever
// follows the element: one text (short enough to sit inside its node, or
// longer), none, an element, a comment, another break.
TEST(Document, PrefixTailLeavesTheTreeOfSetTail) {
  const std::vector<std::string> pages = {
      "<p>a<br>b</p>",
      "<p>a<br>a text that is longer than sixteen bytes</p>",
      "<p>a<br></p>",
      "<p>a<br><b>x</b>y</p>",
      "<p><br>&lt;x&amp;</p>",
      "<p>a<br><!-- c -->d</p>",
      "<p>a<br><br>b<br> </p>",
      "<title><br><b>x</b>y</title>",
      "<br>",
  };
  for (const std::string& page : pages) {
    // Both calls change the tree, so each works on its own parse of the same page.
    Doc prefixed = parse_html(page);
    Doc set = parse_html(page);
    for (Node br : prefixed.root().iter("br")) br.prefix_tail(" ");
    // The old tail is read before it is replaced. With nothing after the break it is empty, and
    // the new tail is a single space.
    for (Node br : set.root().iter("br")) br.set_tail(" " + br.tail());
    EXPECT_EQ(shape(reinterpret_cast<xmlNode*>(prefixed.raw())),
              shape(reinterpret_cast<xmlNode*>(set.raw())))
        << page;
  }
}

// value reads what text_content gives for every attribute and text node.
TEST(Document, ValueIsTheTextContentOfAttributesAndTexts) {
  Doc doc = parse_html(
      "<head><title>Title &amp; more</title></head><body><a href='/x?a=1&amp;b=2' rel>one</a>"
      "<img src='' alt=\"caf\xC3\xA9\" data-x=short data-y='a value longer than sixteen'>"
      "<p>text <b>bold</b> tail</p><script>var s = '<b>';</script></body>");
  const std::vector<Node> nodes = doc.root().xpath("//@* | //text()");
  // The page is written with six attributes and six runs of text. This guard stops the loop below
  // from passing on a query that finds next to nothing.
  ASSERT_GT(nodes.size(), 10u);
  for (const Node& n : nodes) {
    // A fresh string for each node keeps what one call may leave in it from reaching the next
    // comparison.
    std::string spare;
    EXPECT_EQ(n.value(spare), n.text_content()) << n.text_content();
  }
  std::string spare;
  EXPECT_EQ(doc.root().xpath("//p").at(0).value(spare), "text bold tail");  // an element joins
}

TEST(Document, ScriptTextIsText) {
  // Markup inside a script is not parsed: the quoted <b> makes no element, and the script keeps
  // one unbroken text.
  Doc doc = parse_html("<script>var a = '<b>';</script>");
  Node script = doc.root().xpath("//script").at(0);
  EXPECT_EQ(script.text(), "var a = '<b>';");
  EXPECT_EQ(script.xpath_strings("text()").at(0), "var a = '<b>';");
}

TEST(Document, ParentsAncestorsAndIteration) {
  Doc doc = parse_html("<body><div id=a><p id=b><span id=c></span></p><p id=d></p></div></body>");
  Node span = doc.root().xpath("//span").at(0);
  std::string chain;
  // Ancestors run from the nearest outwards, leave out the span itself and end at html, which has
  // no parent of its own.
  for (const Node& up : span.ancestors()) chain += up.tag() + " ";
  EXPECT_EQ(chain, "p div body html ");
  EXPECT_FALSE(doc.root().parent());
  std::string order;
  for (const Node& n : doc.root().iter()) order += n.get("id", "-");
  // iter() starts with the node itself and goes in document order, so c, nested in b, comes before
  // b's sibling d. The two dashes are the fallback for html and body, which have no id.
  EXPECT_EQ(order, "--abcd");  // html, body, then a b c d
  EXPECT_EQ(doc.root().iter("p").size(), 2u);
}

TEST(Document, RemoveTakesTheSubtreeAndTheTail) {
  Doc doc = parse_html("<body><p>keep <b>drop <i>me</i></b> tail<u>u</u></p></body>");
  Node b = doc.root().xpath("//b").at(0);
  b.remove();
  // The " tail" after b goes with it, while the text before it and the u element stay: "keep " and
  // "u" now meet.
  EXPECT_EQ(doc.root().xpath_string("string(//p)"), "keep u");
  EXPECT_EQ(doc.root().xpath("//i").size(), 0u);
}

TEST(Document, AttributesAndXPathResults) {
  Doc doc = parse_html("<body><a href='/1' rel=x>one</a><a href='/2'>two</a><a>three</a></body>");
  Node root = doc.root();
  std::vector<Node> hrefs = root.xpath("//a/@href");
  ASSERT_EQ(hrefs.size(), 2u);
  EXPECT_EQ(hrefs[0].kind(), Node::Kind::attribute);
  EXPECT_EQ(hrefs[0].text_content(), "/1");
  // An attribute node's parent is the element that carries it.
  EXPECT_EQ(hrefs[0].parent().text_content(), "one");
  EXPECT_EQ(root.xpath_strings("//a/text()"), (std::vector<std::string>{"one", "two", "three"}));
  // An expression that yields a number comes back as a list of one string.
  EXPECT_EQ(root.xpath_strings("count(//a)"), (std::vector<std::string>{"3"}));
  EXPECT_EQ(root.xpath_number("count(//a[@href])"), 2.0);
  EXPECT_TRUE(root.xpath_bool("//a[@rel='x']"));
  EXPECT_FALSE(root.xpath("//a").at(2).attr("href").has_value());
  EXPECT_EQ(root.xpath("//a").at(2).get("href", "none"), "none");
  EXPECT_EQ(root.xpath("//a").at(0).attrs(),
            (std::vector<std::pair<std::string, std::string>>{{"href", "/1"}, {"rel", "x"}}));
}

TEST(Document, XPathVariables) {
  Doc doc = parse_html("<body><a href='/1' rel=x>one</a><a href='/2'>two</a></body>");
  Node root = doc.root();
  // The value keeps its type in the expression: a string for $h, a number to compare with
  // position(), and a boolean. With $all false, only the link that has a rel is left.
  EXPECT_EQ(root.xpath_strings("//a[@href=$h]/text()", {{"h", "/2"s}}),
            (std::vector<std::string>{"two"}));
  EXPECT_EQ(root.xpath("//a[position() = $n]", {{"n", 1.0}}).at(0).text_content(), "one");
  EXPECT_EQ(root.xpath("//a[$all or @rel]", {{"all", false}}).size(), 1u);
  // Variables do not outlive their call.
  EXPECT_THROW(root.xpath("//a[@href=$h]"), XPathError);
}

TEST(Document, BadExpressionsSayWhat) {
  Doc doc = parse_html("<p>x</p>");
  try {
    doc.root().xpath("//p[");
    // Reached only if the broken expression is accepted; the error must quote the expression it
    // was given.
    FAIL() << "no error";
  } catch (const XPathError& e) {
    EXPECT_NE(std::string(e.what()).find("//p["), std::string::npos);
  }
  EXPECT_THROW(doc.root().xpath("count(//p)"), XPathError);  // not a node set
}

TEST(Document, RelativeAndAbsolutePathsFromAnElement) {
  Doc doc = parse_html("<body><div><a>in</a></div><a>out</a></body>");
  Node div = doc.root().xpath("//div").at(0);
  EXPECT_EQ(div.xpath(".//a").size(), 1u);
  // A path starting with // searches from the document's root even when asked of the div, so it
  // also finds the link outside.
  EXPECT_EQ(div.xpath("//a").size(), 2u);
}

// A document that keeps its answers gives the same answer to a question
// asked again, each kind of answer and from each node its own; a change made
// through a node forgets them, so no answer outlives the tree it was read from.
TEST(Document, KeptAnswersAreTheAnswersOfTheTreeAsItStands) {
  Doc doc =
      parse_html("<body><div><a href='/1'>in</a><br>x</div><a href='/2'>out</a><p>p</p></body>");
  doc.keep_answers();
  Node root = doc.root();
  Node div = root.xpath("//div").at(0);
  // The second round repeats the first, so its questions can be met from kept answers. The same
  // ".//a" gives 1 from the div and 2 from the root, so an answer must belong to its node as well
  // as to its expression.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(root.xpath("//a[@href]").size(), 2u);
    EXPECT_EQ(div.xpath(".//a").size(), 1u);
    EXPECT_EQ(root.xpath(".//a").size(), 2u);
    EXPECT_EQ(root.xpath_strings("//a/@href"), (std::vector<std::string>{"/1", "/2"}));
    EXPECT_EQ(root.xpath_number("count(//a)"), 2.0);
    EXPECT_EQ(root.xpath_string("string(//div)"), "inx");
    EXPECT_EQ(root.xpath_strings("//a[@href=$h]/text()", {{"h", "/2"s}}),
              (std::vector<std::string>{"out"}));
  }
  root.xpath("//br").at(0).prefix_tail(" ");
  EXPECT_EQ(root.xpath_string("string(//div)"), "in x");
  // set_tail replaces the whole " x" left by prefix_tail, so the div reads "iny".
  root.xpath("//br").at(0).set_tail("y");
  EXPECT_EQ(root.xpath_string("string(//div)"), "iny");
  // Asking again here lets the answers be kept anew, so that the removal below has something to
  // forget.
  EXPECT_EQ(root.xpath("//a[@href]").size(), 2u);
  EXPECT_EQ(root.xpath_strings("//a/@href"), (std::vector<std::string>{"/1", "/2"}));
  root.xpath("//a[@href='/2']").at(0).remove();
  EXPECT_EQ(root.xpath("//a[@href]").size(), 1u);
  EXPECT_EQ(root.xpath_strings("//a/@href"), (std::vector<std::string>{"/1"}));
  // A document moved keeps its answers with it and frees them with its tree.
  Doc moved = std::move(doc);
  // The old root and div handles are not used after the move; nodes are taken afresh from the new
  // owner.
  EXPECT_EQ(moved.root().xpath("//a[@href]").size(), 1u);
  // The assigned page has two links where the old tree had one left, so an answer surviving from
  // the old tree would show as 1.
  moved = parse_html("<p><a href='/3'>a</a><a href='/4'>b</a></p>");
  EXPECT_EQ(moved.root().xpath("//a[@href]").size(), 2u);
}

}  // namespace
}  // namespace zelto::crawl
