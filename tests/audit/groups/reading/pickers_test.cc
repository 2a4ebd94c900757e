// The page pickers and their helpers over small HTML pages: each table
// gives a page and the pair a picker must return, or nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "audit/groups/reading/pick.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "stored_crawl.h"

namespace zelto::checks::reading {
namespace {

using zelto::testing::StoredCrawl;

Doc page(const std::string& html) {
  return crawl::parse_html(html, "utf-8");
}

// The wrapper adds no lang attribute, no title and no text of its own. Character offsets that a
// test expects are therefore counted from the start of the inner markup alone.
std::string body(const std::string& inner) {
  return "<html><body>" + inner + "</body></html>";
}

// One crawl context for the pickers that read nothing of it.
class Pickers : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so the tests share one crawl and must not change it. The page
  // has to be saved before the Crawl is opened on the run directory. It is stored without headers
  // or a title; the Geo test relies on the missing headers.
  static void SetUpTestSuite() {
    store = new StoredCrawl("https://site.test/");
    store->page({.url = "https://site.test/", .html = body("<p>Home</p>")});
    store->save();
    crawl = new Crawl(store->run);
  }
  // Deleted in the reverse order of construction, so the Crawl does not outlive the store whose
  // run directory it was opened on.
  static void TearDownTestSuite() {
    delete crawl;
    delete store;
  }
  static Picked run(Picker p, const std::string& html,
                    const std::string& u = "https://site.test/") {
    Doc d = page(html);
    return p(*crawl, u, d);
  }
  // Both pointers are null until the suite's set-up has run, so they can be used inside TEST_F
  // bodies of this fixture but not in static initialisers.
  static inline StoredCrawl* store = nullptr;
  static inline Crawl* crawl = nullptr;
};

// One row of a picker table: the page, the evidence text expected first and the excerpt expected
// second.
struct Case {
  std::string html;
  std::optional<std::string> first;  // nullopt: nothing picked
  // Leaving this out means the excerpt is not compared. That differs from giving "", which demands
  // that the picker return an empty excerpt.
  std::optional<std::string> second = std::nullopt;
};

// Runs one picker over a table against the given crawl, with u as the address the page is taken to
// have. It must return void because of the ASSERT inside. A failing ASSERT leaves only this
// function: the rest of that table is skipped, while the calling test goes on to its next
// statement.
void expect_cases(Picker p, const std::vector<Case>& cases, Crawl& c,
                  const std::string& u = "https://site.test/") {
  for (const auto& k : cases) {
    Doc d = page(k.html);
    Picked got = p(c, u, d);
    // The message may read got->first although got is normally empty here: gtest evaluates the
    // streamed operands only when the expectation fails, which is when a pair exists.
    if (!k.first) {
      EXPECT_FALSE(got) << k.html << " gave " << got->first;
      continue;
    }
    // An ASSERT and not an EXPECT, because the next lines dereference got and an empty optional
    // must not get that far.
    ASSERT_TRUE(got) << k.html;
    EXPECT_EQ(got->first, *k.first) << k.html;
    if (k.second) {
      EXPECT_EQ(got->second, *k.second) << k.html;
    }
  }
}

// Python's repr of each text, read from python3 itself.
std::string python_repr(const std::string& s) {
  // The text travels through a file and not through the command line, so quotes, backslashes and
  // line breaks in it need no shell escaping. The process id in the name keeps test processes that
  // run side by side apart.
  auto dir = std::filesystem::temp_directory_path();
  auto in = dir / ("zelto-repr-" + std::to_string(::getpid()) + ".txt");
  // The stream is a temporary that ends with this statement, so the text is flushed and closed
  // before python3 opens the file. Binary mode here and newline='' on the Python side keep a bare
  // \r as it is; the corpus contains one.
  std::ofstream(in, std::ios::binary) << s;
  // sys.stdout.write is used because print would add a line break that the expected literal does
  // not have.
  std::string cmd =
      "python3 -c \"import sys; sys.stdout.write(repr(open(sys.argv[1], "
      "encoding='utf-8', newline='').read()))\" '" +
      in.string() + "'";
  std::string out;
  // If the command cannot be started or prints nothing, the result stays empty. That cannot pass
  // for a match, since even the repr of an empty text is two quote characters long.
  if (FILE* f = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    ::pclose(f);
  }
  std::filesystem::remove(in);
  return out;
}

// Python itself is the reference for quote, so python3 must be on the path. The corpus covers the
// choice between single and double quotes, backslash escapes, and characters Python treats as
// unprintable, such as the soft hyphen, the line separator, private use and unassigned code
// points.
TEST(TextForms, QuotedLiteralAgreesWithPython) {
  const std::vector<std::string> corpus = {
      "",
      "plain",
      "it's",
      "say \"hi\"",
      "both ' and \"",
      "back\\slash",
      "tab\tline\nreturn\r",
      "nbsp\u00a0here",
      "soft\u00adhyphen",
      "bell\x07 del\x7f",
      "zero width\u200bspace",
      "line sep\u2028para\u2029",
      "private\ue000use",
      "astral \U0001F600 and \U0001D11E",
      "unassigned \U000E0080",
      "format \U000E0001 tag",
      "caf\u00e9 \u65e5\u672c",
      "ideographic\u3000space",
      "\\'\"",
  };
  for (const auto& s : corpus) EXPECT_EQ(quote(s), python_repr(s)) << s;
  // An absent value becomes the bare word None, without quotes, which keeps it apart from the text
  // 'None'. bracket below does the same for an absent item in a list.
  EXPECT_EQ(quote(std::optional<std::string>()), "None");
  EXPECT_EQ(bracket({}), "[]");
  EXPECT_EQ(bracket({"captions", std::nullopt, "it's"}), "['captions', None, \"it's\"]");
  EXPECT_EQ(json_text(loads(R"({"name": "Caf\u00e9 \ud83d\ude00", "n": [1, 2]})")),
            R"({"name": "Caf\u00e9 \ud83d\ude00", "n": [1, 2]})");
  EXPECT_EQ(counted(1, "video"), "1 video");
  EXPECT_EQ(counted(7, "video"), "7 videos");
  // The plural starts above one, so zero keeps the singular form: "0 video", not "0 videos".
  EXPECT_EQ(counted(0, "video"), "0 video");
}

TEST(Helpers, CssXPath) {
  // The supported selectors are tag names, *, classes, ids and the descendant blank. Anything
  // else, such as >, a pseudo-class, an attribute test or a comma list, gives nullopt instead of a
  // partial translation. The class test pads both sides with blanks, so .intro finds the class
  // "big intro" but not "introduction". Tag names keep their case.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"p.intro", "//p[contains(concat(' ',normalize-space(@class),' '),' intro ')]"},
      {"#main .speak",
       "//*[@id='main']//*[contains(concat(' ',normalize-space(@class),' '),' speak ')]"},
      {"*.a#b", "//*[contains(concat(' ',normalize-space(@class),' '),' a ')][@id='b']"},
      {"h2", "//h2"},
      {"*", "//*"},
      {"  h2  ", "//h2"},
      {"DIV", "//DIV"},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"article > p", std::nullopt},
      {"a:hover", std::nullopt},
      {"[itemprop=name]", std::nullopt},
      {"h1, h2", std::nullopt},
      {"2col", std::nullopt},
  };
  for (const auto& [sel, want] : cases) EXPECT_EQ(css_xpath(sel), want) << sel;
}

TEST(Helpers, PixelsAndDigitWidths) {
  using O = std::optional<std::string>;
  // The accepted form is plain digits with an optional decimal part and an optional lower-case px,
  // with blanks allowed around the number and the unit. A sign, a leading dot, another unit or
  // upper-case PX gives nullopt, so a caller can tell "no pixel value" from a small one.
  const std::vector<std::pair<O, std::optional<double>>> px = {{"48", 48},
                                                               {"48px", 48},
                                                               {" 12.5 px ", 12.5},
                                                               {"100%", std::nullopt},
                                                               {"2em", std::nullopt},
                                                               {"48PX", std::nullopt},
                                                               {"auto", std::nullopt},
                                                               {"-5", std::nullopt},
                                                               {".5", std::nullopt},
                                                               {"", std::nullopt},
                                                               {std::nullopt, std::nullopt}};
  for (const auto& [v, want] : px) EXPECT_EQ(px_value(v), want) << v.value_or("(absent)");
  // Unlike px_value, digit_width keeps the digits and drops everything else, so "50%" and "50px"
  // would both give 50. The decimal point goes too: "1.5" becomes 15 and "33.5" becomes 335. With
  // no digit at all, or no attribute, the result is 100.
  const std::vector<std::pair<O, long long>> widths = {
      {std::nullopt, 100}, {"", 100},   {"auto", 100}, {"100px", 100}, {"50%", 50},
      {"41", 41},          {"1.5", 15}, {"33.5", 335}, {"40", 40},     {"30px", 30}};
  for (const auto& [v, want] : widths) EXPECT_EQ(digit_width(v), want) << v.value_or("(absent)");
}

TEST(Helpers, JsonLdOrderAndTypes) {
  Doc d = page(
      R"(<html><head><script type="application/ld+json">[{"@type": "A", "x": {"@type": "C"}}, {"@type": "B"}]</script>
<script type="APPLICATION/LD+JSON">{"@type": "Top", "@graph": [{"@type": "X"}, {"@type": "Y"}]}</script>
<script type="application/ld+json ">{"@type": "Blank"}</script>
<script type="application/ld+json; charset=utf-8">{"@type": "Param"}</script>
<script type="application/ld+json">{broken</script>
<script type="application/ld+json">[[{"@type": "Deep"}], "{\"@type\": \"InString\"}"]</script>
</head><body></body></html>)");
  // Blocks come in document order, but inside a block the last list item comes first and an object
  // comes before what is nested in it. The first block thus gives B, then A, then A's nested C;
  // the second gives Top, then Y before X. Code that takes the first object of some type depends
  // on this order.
  std::vector<std::string> got;
  for (const auto& o : jsonld(d)) got.push_back(o["@type"].get<std::string>());
  // Blank, Param and the broken block are absent: the type attribute may differ in case, but a
  // trailing blank or a charset parameter disqualifies the script. Deep is found through two
  // levels of lists, while JSON held inside a string is not parsed again.
  EXPECT_EQ(got, (std::vector<std::string>{"B", "A", "C", "Top", "Y", "X", "Deep"}));
  Doc t = page(
      R"(<script type="application/ld+json">{"@graph": [{"@type": "WebPage"}, {"@type": ["Article", "NewsArticle"], "author": {"@type": "Person"}}, {"@type": "https://schema.org/BlogPosting"}, {"@type": "https://schema.org/Article/"}, {"@type": ""}]}</script>)");
  // A list in @type adds each of its names, and nested objects such as the author count too. A
  // schema.org address is reduced to its name, so the BlogPosting address adds "BlogPosting". An
  // empty @type stays in the set as "".
  EXPECT_EQ(types(t), (std::set<std::string>{"WebPage", "Article", "NewsArticle", "Person",
                                             "BlogPosting", ""}));
}

// The objects are the parsed objects themselves: a nested one is the very
// value inside its parent, not a copy of it. A block nested past the
// readers' bound is skipped like one that does not parse, and the page's
// other blocks are read.
TEST(Helpers, JsonLdObjectsAreTheParsedOnesAndDeepBlocksAreSkipped) {
  // Each round opens one more object, and the line after the loop closes exactly as many. The
  // block is therefore well-formed JSON, and its depth is the one reason to skip it.
  std::string deep;
  for (int i = 0; i < 300000; ++i) deep += R"({"@type": "Deep", "a": )";
  deep += "1" + std::string(300000, '}');
  Doc d = page(
      R"(<html><head><script type="application/ld+json">)" + deep +
      R"(</script><script type="application/ld+json">{"@type": "Article", "author": {"@type": "Person", "name": "Ann"}}</script></head><body></body></html>)");
  // The result is held in a variable because the pointers gathered below point into it; they would
  // dangle if it were a temporary that ended with the loop.
  const JsonLd objects = jsonld(d);
  std::vector<const Json*> seen;
  for (const auto& o : objects) seen.push_back(&o);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ((*seen[0])["@type"], "Article");
  // Compares addresses, not contents: an equal copy of the author would pass a value comparison
  // but fail here.
  EXPECT_EQ(seen[1], &(*seen[0])["author"]) << "the author inside the article, not a copy";
  EXPECT_EQ(types(d), (std::set<std::string>{"Article", "Person"}));
}

// lang_of trims and lower-cases, and gives "" both for an empty attribute and for a missing one.
// english needs two things to fit: a declared language, if there is one, must be English, and the
// text must look English. French markup around English words fails on the first, Japanese text
// under lang='en' on the second.
TEST(Helpers, LanguageAndSections) {
  EXPECT_EQ(lang_of(page("<html lang=' EN-GB '><body></body></html>")), "en-gb");
  EXPECT_EQ(lang_of(page("<html lang=''><body></body></html>")), "");
  EXPECT_EQ(lang_of(page("<html><body></body></html>")), "");
  EXPECT_EQ(lang_of(page("<html lang='FR-ca'><body></body></html>")), "fr-ca");
  EXPECT_FALSE(english(page("<html lang='fr'><body><p>Plain English words</p></body></html>")));
  EXPECT_FALSE(english(page(
      "<html "
      "lang='en'><body><p>\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3067\u3059</p></body></html>")));
  EXPECT_TRUE(english(page("<html><body><p>Plain English words</p></body></html>")));
  EXPECT_TRUE(english(page("<html lang='en_gb'><body><p>Plain words</p></body></html>")));

  using S = std::vector<std::pair<std::string, std::string>>;
  // Each pair is a heading and the text blocks up to the next heading, joined with one blank; text
  // before the first heading goes under "". An empty paragraph still adds a piece, hence the two
  // blanks in "x  y". Nested blocks can be counted twice: a paragraph in a blockquote gives "q q",
  // and an inner list item follows the outer item that already holds its text. Inside a table,
  // paragraphs and pre blocks are left out while headings and list items stay.
  const std::vector<std::pair<std::string, S>> cases = {
      {"<main><h2>A</h2><p>x</p><p>y</p><h2>B</h2><h3>C</h3><p>z</p></main>",
       {{"A", "x y"}, {"B", ""}, {"C", "z"}}},
      {"<main><p>lead</p><h2>A</h2><p>x</p></main>", {{"", "lead"}, {"A", "x"}}},
      {"<main><h2>A</h2><h2>B</h2></main>", {{"A", ""}, {"B", ""}}},
      {"<main><h2>A</h2><p>x</p><p></p><p>y</p></main>", {{"A", "x  y"}}},
      {"<main><ul><li><p>in</p></li></ul></main>", {{"", "in"}}},
      {"<main><ul><li>out<ul><li>inner</li></ul></li></ul></main>", {{"", "outinner inner"}}},
      {"<main><blockquote><p>q</p></blockquote></main>", {{"", "q q"}}},
      {"<main><ul><li>a<pre>code</pre></li></ul></main>", {{"", "acode"}}},
      {"<table><tr><td><main><h2>H</h2><p>skip</p><pre>skip</pre><ul><li>kept</li></ul></main>"
       "</td></tr></table>",
       {{"H", "kept"}}},
      {"<div>nothing here</div>", {}},
  };
  for (const auto& [html, want] : cases) EXPECT_EQ(sections(page(body(html))), want) << html;
}

TEST(Helpers, ColumnLines) {
  // A line counts when it has at least two gaps of three or more blanks between texts. "Name
  // Age" has one gap and gives 0, "a   b and c   d" has two and gives 1. Leading blanks are no
  // gap, and tabs do not count. \r\n and the line separator U+2028 both end a line.
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"Name   Age   City", 1},
      {"Name   Age", 0},
      {"a  b  c", 0},
      {"Name\t\tAge\t\tCity", 0},
      {"    a   b", 0},
      {"a   b and c   d", 1},
      {"x\nName   Age   City\ny", 1},
      {"Name   Age   City\r\nBob   42   Rye\n", 2},
      {"Name   Age   City\u2028Bob   42   Rye", 2},
      {"", 0},
  };
  for (const auto& [t, want] : cases) EXPECT_EQ(column_lines(t), want) << t;
}

TEST(Helpers, ReTestInXPath) {
  // The ids show what each pattern must separate. "Pricelist" has no word boundary after "price",
  // so image 2 stays out; MENU and a.PDF come in through the i flag; a.pdf?x=1 fails because the
  // pattern is anchored at the end.
  Doc d =
      page(body("<img alt='Price list' id='1'><img alt='Pricelist' id='2'><img alt='MENU' id='3'>"
                "<img id='4'><a href='a.PDF' id='5'></a><a href='a.pdf?x=1' id='6'></a>"));
  std::vector<std::string> ids;
  for (const auto& n : xpath_re(d.root(),
                                "//img[re:test(@alt, '\\bprice\\b|\\bmenu\\b', 'i')] | "
                                "//a[re:test(@href, '\\.pdf$', 'i')]"))
    ids.push_back(n.get("id"));
  // The two halves of the union come back as one list of nodes, images and links together, which
  // is why one loop can collect both.
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "3", "5"}));
  // Case kept without the flag; a pattern that does not compile matches nothing.
  EXPECT_TRUE(xpath_re(d.root(), "//img[re:test(@alt, 'menu')]").empty());
  EXPECT_TRUE(xpath_re(d.root(), "//img[re:test(@alt, '(')]").empty());
  // Misuse of the expression is an error, unlike a bad pattern above: re:test without its pattern
  // throws, and so does an expression whose result is a number and not a set of nodes.
  EXPECT_THROW(xpath_re(d.root(), "//img[re:test(@alt)]"), crawl::XPathError);
  EXPECT_THROW(xpath_re(d.root(), "count(//img)"), crawl::XPathError);
  // A costly expression taken from a page stops at the step limit.
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "<div>";
  Doc big = page(body(deep));
  EXPECT_THROW(xpath_any(big.root(), "count(//*//*//*//*)", 10'000), crawl::XPathError);
  // The same limit leaves room for an ordinary expression on the same page, and a true or false
  // result is taken as the answer itself.
  EXPECT_TRUE(xpath_any(big.root(), "count(//div) > 3", 10'000));
  // The expression is "//div" plus XPATH_CHARS blanks, five characters over the bound. It would be
  // valid and cheap otherwise, so the throw can come only from its length.
  EXPECT_THROW(xpath_any(big.root(), "//div" + std::string(XPATH_CHARS, ' '), 10'000),
               crawl::XPathError);
}

TEST(Helpers, MediaItemsAndIcons) {
  // Elements that must be left out share the id x; the others carry letters in document order. A
  // link needs an address that ends in .pdf, in whatever case, so "#page=2" disqualifies it. A
  // frame whose width or height is the bare number 0 or 1 is dropped, yet "1px" is kept, and an
  // image with width 1 is kept too. Frames of the tag manager and items in a button, footer or
  // noscript are also out.
  Doc d = page(
      body("<main><img alt='Price list' id='a'><img alt='Timetable 2024' id='b'><img alt='Charts' "
           "id='x'><img alt='Specifications' id='x'><a href='/m.PDF' id='c'></a>"
           "<a href='/m.pdf#page=2' id='x'></a><canvas id='d'></canvas>"
           "<iframe width=' 1 ' id='x'></iframe><iframe height='0' id='x'></iframe>"
           "<iframe width='1px' id='e'></iframe><iframe src='https://www.googletagmanager.com/ns' "
           "id='x'></iframe><iframe id='f'></iframe><button><img alt='menu' id='x'></button>"
           "<img alt='price' width='1' id='g'></main><footer><canvas id='x'></canvas></footer>"
           "<noscript><iframe id='x'></iframe></noscript>"));
  std::vector<std::string> ids;
  for (const auto& n : media_items(d)) ids.push_back(n.get("id"));
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));

  struct Svg {
    std::string html;
    bool icon;
  };
  // A width up to 48 pixels makes an icon, while 49, a percentage or the unread "48PX" leaves the
  // decision to other signs. A class containing "star" is enough, even inside "restart", and so is
  // "icon" in the label. Without such a sign the words decide: "Q1" alone is too little, "Q1 2024"
  // or a title such as "Revenue chart" is enough to make it a graphic.
  const std::vector<Svg> svgs = {
      {"<svg width='48'></svg>", true},
      {"<svg width='48px'></svg>", true},
      {"<svg width=' 48 px '></svg>", true},
      {"<svg width='49' height='300'><text>Q1 2024</text></svg>", false},
      {"<svg width='100%'><text>Q1 2024</text></svg>", false},
      {"<svg width='48PX'><text>Q1 2024</text></svg>", false},
      {"<svg class='star-rating'><text>Q1 2024</text></svg>", true},
      {"<svg class='restart'><text>Q1 2024</text></svg>", true},
      {"<svg aria-label='Chart icon'></svg>", true},
      {"<svg><text>Q1 2024</text></svg>", false},
      {"<svg><text>Q1</text></svg>", true},
      {"<svg><title>Revenue chart</title><text>Q1</text></svg>", false},
      {"<svg><title>Photograph</title></svg>", false},
  };
  for (const auto& s : svgs) {
    Doc sd = page(body(s.html));
    // The size is asserted before el[0] is read, since a parser that dropped the element would
    // leave the list empty.
    auto el = sd.root().xpath("//svg");
    ASSERT_EQ(el.size(), 1u) << s.html;
    EXPECT_EQ(icon_svg(el[0]), s.icon) << s.html;
  }
}

TEST_F(Pickers, Pre) {
  // One line set in columns is not enough, so a spaced heading over plain text gives nothing.
  // Characters common in code, here parentheses and an equals sign, rule a block out, and so does
  // a code element inside it. Of several blocks the first that fits is returned, and its text is
  // cut to 1,200 characters.
  const std::string table = "Name   Age   City\nAnn   31   Rye\nBob   42   Ely";
  expect_cases(
      p_pre,
      {
          {body("<pre>" + table + "</pre>"), "a <pre> with text set in columns by spaces", table},
          {body("<pre>Name\t\tAge\t\tCity\nAnn\t\t31\t\tRye</pre>"), std::nullopt},
          {body("<pre>Name  Age  City\nAnn  31  Rye</pre>"), std::nullopt},
          {body("<pre>Name   Age   City\nAnn 31 Rye</pre>"), std::nullopt},
          {body("<pre>Name   Age   City\nAnn   31   Rye (x)</pre>"), std::nullopt},
          {body("<pre>Name   Age   City\nAnn   31   Rye = 1</pre>"), std::nullopt},
          {body("<pre><code>" + table + "</code></pre>"), std::nullopt},
          {body("<pre>one</pre><pre>" + table + "</pre><pre>" + table + "x</pre>"),
           "a <pre> with text set in columns by spaces", table},
          {body("<pre>" + table + "\n" + std::string(1300, 'z') + "</pre>"),
           "a <pre> with text set in columns by spaces",
           head(table + "\n" + std::string(1300, 'z'), 1200)},
      },
      *crawl);
}

TEST_F(Pickers, HiddenStates) {
  const std::string one =
      "1 menu, tab or dialog with hidden states: test it by keyboard and screen reader";
  // Elements are counted, not attributes: a button with both aria-expanded and role='tab' is one.
  // Three tabs and a dialog make 4, which also switches the sentence to its plural form. The role
  // is compared exactly, so "Tab" and "tablist" do not count, whereas the value of aria-expanded
  // does not matter.
  expect_cases(
      p_hidden_states,
      {
          {body("<details><summary>More</summary>x</details>"), one, ""},
          {body("<div role='tab'>a</div><div role='tab'>b</div><div role='tab'>c</div>"
                "<dialog>d</dialog>"),
           "4 menus, tabs or dialogs with hidden states: test them by keyboard and screen reader"},
          {body("<div role='Tab'>a</div><div role='tablist'>b</div>"), std::nullopt},
          {body("<button aria-expanded='false' role='tab'>a</button>"), one},
          {body("<button aria-haspopup='true'>a</button>"), one},
          {body("<div role='dialog' aria-expanded='true'>x</div><details aria-haspopup='menu'>"
                "<summary>y</summary></details><span aria-expanded='false'>z</span>"),
           "3 menus, tabs or dialogs with hidden states: test them by keyboard and screen reader"},
          {body("<p>nothing</p>"), std::nullopt},
      },
      *crawl);
}

TEST_F(Pickers, AltMissing) {
  // What was found, and only that: images without alt attribute, then the
  // alt texts that tell nothing, the first of them quoted.
  auto missing = [](int n) {
    return std::to_string(n) + (n == 1 ? " image" : " images") + " without alt attribute";
  };
  // The quoted text is the first match on the page after trimming, so ' Logo ' appears as "Logo".
  // The plural form says "first" because the sentence then stands for more than one image.
  auto poor = [](int n, const std::string& first) {
    return std::to_string(n) + (n == 1 ? " image" : " images") +
           " whose alt text is a generic word, a number or a file name" +
           (n == 1 ? ": \"" : ", first \"") + first + "\"";
  };
  // An image is ignored as a tracking pixel only if width and height are both bare numbers of at
  // most 1; a height of 50 or the form "0px" keeps it in. For the alt text the whole value must be
  // a generic word, a number or a file name: "logo" is found, "company logo" and the plural
  // "images" are not. An empty alt is a valid choice and is never reported. When both kinds occur,
  // the two sentences are joined by a semicolon.
  expect_cases(
      p_alt_missing,
      {
          {body("<img src='a.png'>"), missing(1), ""},
          {body("<header><img src='a.png'></header><img src='b.png'>"), missing(2)},
          {body("<noscript><img src='a.png'></noscript>"), std::nullopt},
          {body("<img width='1' height='1'><img width='0' height='1'>"), std::nullopt},
          {body("<img width='1' height='50'>"), missing(1)},
          {body("<img width='0px' height='0px'>"), missing(1)},
          {body("<img style='display : NONE'>"), std::nullopt},
          {body("<img style='display\t:none'>"), missing(1)},
          {body("<img alt=' Logo '><img alt='IMG_2041.JPG'><img alt='42'>"), poor(3, "Logo")},
          {body("<img alt='logo.svg'><img alt='company logo'><img alt='images'>"), std::nullopt},
          {body("<img alt=''><img alt='  '>"), std::nullopt},
          {body("<img alt='photo'><img alt='picture'>"), poor(2, "photo")},
          // The alt texts of a documentation site built from sources that
          // gave none: a generic word, and the image's path.
          {body("<img src='../_images/logo.png' alt='Logo'>"), poor(1, "Logo")},
          {body("<img src='../_images/turtle-star.png' alt='../_images/turtle-star.png'>"),
           poor(1, "../_images/turtle-star.png")},
          {body("<img alt='/static/img/hero_2x.webp'><img src=x.png>"),
           missing(1) + "; " + poor(1, "/static/img/hero_2x.webp")},
          {body("<img alt='Turtle drawing a star with ../_images as its folder'>"), std::nullopt},
      },
      *crawl);
}

TEST_F(Pickers, AnswerLate) {
  // The long navigation puts the main text at 6,000 + 1 = 6,001. The bound lies between the two
  // edge cases below: 4,999 characters give offset 5,000 and no finding, 5,000 give 5,001 and a
  // finding.
  const std::string nav = "<nav>" + std::string(6000, 'n') + "</nav>";
  // This one gives 4,001, under the bound. In the table below, a header that already holds the
  // main text also clears the page, because the text then occurs early in the body. Without a main
  // element the H1 is measured instead, and without either nothing is reported.
  const std::string shortnav = "<nav>" + std::string(4000, 'n') + "</nav>";
  // The body text joins pieces with one blank: the main text starts one
  // character after the navigation's.
  expect_cases(
      p_answer_late,
      {
          {body(nav + "<main><p>The answer is here.</p></main>"),
           "the main content starts 6,001 characters into the body text, in source order", ""},
          {body(shortnav + "<main><p>The answer is here.</p></main>"), std::nullopt},
          {body("<nav>" + std::string(4999, 'n') + "</nav><main><p>Answer.</p></main>"),
           std::nullopt},
          {body("<nav>" + std::string(5000, 'n') + "</nav><main><p>Answer.</p></main>"),
           "the main content starts 5,001 characters into the body text, in source order"},
          {body("<header><p>Answer here</p></header>" + nav + "<main><p>Answer here</p></main>"),
           std::nullopt},
          {body(nav + "<div><p>No main, no heading.</p></div>"), std::nullopt},
          {body("<div>" + std::string(8000, 'x') + "</div><h1>Title</h1>"),
           "the H1 starts 8,001 characters into the body text, in source order"},
      },
      *crawl);
}

// The divs are left open on purpose of depth: the parser puts each one inside the one before, so n
// of them give a tree n levels deep.
std::string nested(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "<div>";
  return s;
}

TEST_F(Pickers, Speakable) {
  // The language is placed in the attribute as given, so a case can pass " en" with its blank. The
  // title element is there for the case whose XPath selects /html/head/title.
  auto with = [](const std::string& json, const std::string& lang = "en",
                 const std::string& rest = "") {
    return "<html lang='" + lang + "'><head><title>T</title><script type='application/ld+json'>" +
           json + "</script></head><body>" + rest + "</body></html>";
  };
  const std::string css =
      R"({"@type": "WebPage", "speakable": {"cssSelector": [".headline", ".summary"]}})";
  // The language is checked first, and a page not in English is reported without looking at its
  // selectors. Otherwise a finding needs every selector to be readable and to match nothing. One
  // match clears the page, and so does one selector that cannot be judged, such as "div > p", an
  // empty string in a list or a broken XPath. A count of 0 is a readable result that matches
  // nothing. The costly count compared with -1 could never be true, so full evaluation would
  // report it; no finding shows that it was stopped.
  expect_cases(
      p_speakable,
      {
          {"<html lang='fr'><body><p>x</p></body></html>", std::nullopt},
          {with(R"({"@type": "WebPage"})", "fr"), std::nullopt},
          {with(css, "fr-FR"),
           "speakable markup on a page in fr-fr: the beta reads English pages only", ""},
          {with(css, " en"),
           "speakable markup on a page in  en: the beta reads English pages only"},
          {with(css, "EN-US"),
           "speakable selectors match nothing on the page: .headline, .summary"},
          {with(css, "en", "<p class='summary'>s</p>"), std::nullopt},
          {with(R"({"speakable": {"cssSelector": [".headline", "div > p"]}})"), std::nullopt},
          {with(R"({"speakable": [".headline", ".summary"]})"),
           "speakable markup with neither cssSelector nor xpath"},
          {with(R"({"speakable": {"cssSelector": ""}})"),
           "speakable markup with neither cssSelector nor xpath"},
          {with(R"({"speakable": {"cssSelector": ["", ".lead"]}})"), std::nullopt},
          {with(R"({"speakable": {"xpath": "/html/head/title"}})"), std::nullopt},
          {with(R"({"speakable": {"xpath": "/html/head/title["}})"), std::nullopt},
          {with(R"j({"speakable": {"xpath": ["/html/body/article", "count(//nothing)"]}})j"),
           "speakable selectors match nothing on the page: /html/body/article, count(//nothing)"},
          {with(R"({"speakable": {"cssSelector": "#main .speak"}})", "en",
                "<div id='main'><p class='speak'>s</p></div>"),
           std::nullopt},
          // A selector that would take too long counts as unreadable.
          {with(R"j({"speakable": {"xpath": "count(//*[count(//*[count(//*) > 0]) > 0]) = -1"}})j",
                "en", nested(300)),
           std::nullopt},
          {with(R"({"speakable": {"cssSelector": ".a", "xpath": "//nothing"}})"),
           "speakable selectors match nothing on the page: .a, //nothing"},
      },
      *crawl);
}

TEST_F(Pickers, Steps) {
  StoredCrawl s("https://site.test/");
  auto add = [&](const std::string& path, const std::string& title, const std::string& html) {
    s.page({.url = "https://site.test" + path, .html = html, .title = title});
  };
  // The three paragraphs use three marker styles, "Step 1:", "2." and "3)", and still form one
  // run, since the numbers count and not the punctuation.
  const std::string run3 = "<p>Step 1: Mix</p><p>2. Knead</p><p>3) Bake</p>";
  // The four stored pages differ in address and title alone, because the picker looks up the
  // page's title in the crawl as well as reading the HTML it is handed.
  add("/guide", "Bread", body("<main>" + run3 + "</main>"));
  add("/terms-of-service", "Terms", body("<main>" + run3 + "</main>"));
  add("/about", "Our Privacy", body("<main>" + run3 + "</main>"));
  add("/privacy_policy", "Guide", body("<main>" + run3 + "</main>"));
  s.save();
  Crawl c(s.run);
  const std::string three =
      "3 paragraphs that start like numbered steps (\"Step 1: Mix\"), no <ol>";
  auto two = [](const std::string& first) {
    return "2 paragraphs that start like numbered steps (\"" + first + "\"), no <ol>";
  };
  // A run starts at 1 and grows by one; at least two steps are needed, and the longest run is
  // reported. In 1, 2, 1, 2, 3 that is the second run, quoted as "1. d". A plain paragraph or a
  // repeated number in between does not end a run: 1, 2, 2, 3 still gives 3. "1.5 kg", "10:30" and
  // "Step 3b" are no markers. An ol anywhere in main clears the page, one in the footer does not.
  // The quoted first step is cut to 40 characters.
  expect_cases(
      p_steps,
      {
          {body("<main>" + run3 + "</main>"), three, "Step 1: Mix 2. Knead 3) Bake"},
          {body("<main><p>STEP 1 a</p><p>step2 b</p></main>"), two("STEP 1 a")},
          {body("<main><p>1.5 kg flour</p><p>10:30 start</p><p>Step 3b</p></main>"), std::nullopt},
          {body("<main><p>01. One</p><p>2. Two</p></main>"), two("01. One")},
          {body("<main><p>1. a</p><p>2. b</p><p>3. c</p><p>1. d</p><p>2. e</p></main>"),
           "3 paragraphs that start like numbered steps (\"1. a\"), no <ol>", "1. a 2. b 3. c"},
          {body("<main><p>1. a</p><p>2. b</p><p>1. d</p><p>2. e</p><p>3. f</p></main>"),
           "3 paragraphs that start like numbered steps (\"1. d\"), no <ol>"},
          {body("<main><p>1. a</p><p>2. b</p><p>2. x</p><p>3. c</p></main>"),
           "3 paragraphs that start like numbered steps (\"1. a\"), no <ol>"},
          {body("<main><p>1. a</p><p>plain</p><p>2. b</p></main>"), two("1. a")},
          {body("<main><p>2. a</p><p>3. b</p><p>4. c</p></main>"), std::nullopt},
          {body("<main><p>1. only</p></main>"), std::nullopt},
          {body("<main>" + run3 + "<nav><ol><li>x</li></ol></nav></main>"), std::nullopt},
          {body("<main>" + run3 + "</main><footer><ol><li>x</li></ol></footer>"), three},
          {body("<main><nav><p>1. a</p><p>2. b</p></nav></main>"), std::nullopt},
          {body("<main><p>1. Preheat the oven to 200 degrees and grease the tin.</p><p>2. "
                "b</p></main>"),
           two("1. Preheat the oven to 200 degrees and g")},
      },
      c, "https://site.test/guide");
  // The markup is the same one that gave a finding above, so the empty result comes from the
  // address alone.
  expect_cases(p_steps, {{body("<main>" + run3 + "</main>"), std::nullopt}}, c,
               "https://site.test/terms-of-service");
  // Here the address is harmless and the stored title, "Our Privacy", is what excludes the page.
  expect_cases(p_steps, {{body("<main>" + run3 + "</main>"), std::nullopt}}, c,
               "https://site.test/about");
  // With the underscore the address does not count as a privacy page, and the title "Guide" does
  // not exclude it either, so the steps are reported.
  expect_cases(p_steps, {{body("<main>" + run3 + "</main>"), three}}, c,
               "https://site.test/privacy_policy");
  // A page the crawl holds no row for gives nothing, even though its HTML would qualify.
  expect_cases(p_steps, {{body("<main>" + run3 + "</main>"), std::nullopt}}, c,
               "https://site.test/not-stored");
}

TEST_F(Pickers, Geo) {
  StoredCrawl s("https://site.test/");
  // The pages share one body, because this picker decides by the stored response headers and not
  // by the HTML.
  auto add = [&](const std::string& path, std::vector<std::pair<std::string, std::string>> h) {
    s.page({.url = "https://site.test" + path, .html = body("<p>x</p>"), .headers = h});
  };
  add("/a", {{"Vary", "Accept-Encoding, Accept-Language"}});
  add("/b", {{"Vary", "Accept-Encoding"}, {"Vary", "Accept-Language"}});
  add("/c", {{"Vary", "ACCEPT-LANGUAGE"}});
  add("/d", {{"Vary", "User-Agent, Cookie"}});
  add("/e", {{"Content-Type", "text/html"}});
  add("/f", {{"Vary", "x-accept-language"}});
  add("/g",
      {{"Vary", "Accept-Encoding, User-Agent, Origin, Cookie, Accept-Language, Authorization"}});
  s.save();
  Crawl c(s.run);
  // The header value is quoted in lower case, so the expected texts below are too.
  auto say = [](const std::string& v) {
    return "the page varies by Accept-Language (Vary: " + v +
           "); Googlebot sends no Accept-Language, so other-language versions may not be "
           "crawled: give each its own URL with hreflang";
  };
  // Two Vary headers are joined with one blank, which is why /b has no comma. The name is searched
  // as a substring, so x-accept-language on /f is picked as well. The quoted value is cut to 60
  // characters: on /g the first five names with their commas and blanks fill exactly 60, and
  // authorization falls away.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"/a", say("accept-encoding, accept-language")},
      {"/b", say("accept-encoding accept-language")},
      {"/c", say("accept-language")},
      {"/d", std::nullopt},
      {"/e", std::nullopt},
      {"/f", say("x-accept-language")},
      {"/g", say("accept-encoding, user-agent, origin, cookie, accept-language")},
  };
  for (const auto& [path, want] : cases)
    expect_cases(p_geo, {{body("<p>x</p>"), want, ""}}, c, "https://site.test" + path);
  // A crawl that kept no headers picks no page.
  expect_cases(p_geo, {{body("<p>x</p>"), std::nullopt}}, *crawl);
}

TEST_F(Pickers, RelLinks) {
  StoredCrawl s("https://site.test/");
  s.page({.url = "https://site.test/", .html = body("<p>x</p>")});
  s.save();
  {
    // The redirects are written straight into the database that save() has made. The inner block
    // closes this connection before the Crawl opens the same run, and without the commit the rows
    // would not be there to read.
    sql::Db db(s.run / "crawl.sqlite");
    auto hop = [&](const std::string& from, const std::string& to) {
      db.execute("INSERT INTO responses(url, status, content_type, redirect_to) VALUES(?,?,?,?)",
                 {from, 302, "text/html", to});
    };
    hop("https://site.test/go/some-product", "https://shop.example:8443/item?x=1");
    hop("https://site.test/GO/Item", "https://other.example/p");
    hop("https://site.test/go/home", "https://site.test/");
    // The first hop stays on the site and the second leaves it, so the picker has to follow the
    // chain to its end to name far.example. /go/home above is the opposite case: its redirect
    // comes back to the site and is no finding.
    hop("https://site.test/refer/item", "https://site.test/r2");
    hop("https://site.test/r2", "https://far.example/");
    db.commit();
  }
  Crawl c(s.run);
  auto say = [](std::size_t n, const std::string& first) {
    return counted(n, "affiliate or paid-looking link") +
           " with neither sponsored nor nofollow, first " + first;
  };
  // An empty rel leaves the attribute out altogether, so the default case is a link without rel
  // and not one with rel=''.
  auto a = [](const std::string& href, const std::string& rel = "") {
    return "<a href='" + href + "'" + (rel.empty() ? "" : " rel='" + rel + "'") + ">x</a>";
  };
  const std::string partner = "https://shop.example/p?partner=12";
  // A link to another site counts through its query: partner, aff or aff_id, in whatever case.
  // "ref" does not count, nor does aff in the fragment or on the site's own address. A link on the
  // site counts when a recorded redirect leads to another host, which is then named with its port.
  // Only sponsored or nofollow clears a link; ugc and noopener do not. Repeated links are counted
  // each time, hence 3 for two addresses. The long address is cut to 120 characters, so its
  // "?aff=1" is not shown.
  expect_cases(
      p_rel_links,
      {
          {body(a(partner)), say(1, partner), ""},
          {body(a(partner, "nofollow noopener")), std::nullopt},
          {body(a(partner, "NoFollow")), std::nullopt},
          {body(a(partner, "sponsored")), std::nullopt},
          {body(a(partner, "ugc")), say(1, partner)},
          {body(a(partner, "noopener")), say(1, partner)},
          {body(a("https://shop.example/p#aff=1")), std::nullopt},
          {body(a("https://shop.example/p?ref=1")), std::nullopt},
          {body(a("https://shop.example/p?x=1&aff_id=7")),
           say(1, "https://shop.example/p?x=1&aff_id=7")},
          {body(a("https://shop.example/p?AFF=3")), say(1, "https://shop.example/p?AFF=3")},
          {body(a("/p?aff=3")), std::nullopt},
          {body(a("/go/some-product")),
           say(1, "/go/some-product (redirects to shop.example:8443)")},
          {body(a("/GO/Item")), say(1, "/GO/Item (redirects to other.example)")},
          {body(a("/refer/item")), say(1, "/refer/item (redirects to far.example)")},
          {body(a("/go/home")), std::nullopt},
          {body(a("/go/unfollowed")), std::nullopt},
          {body(a("/go/")), std::nullopt},
          {body(a("/blog/go/item")), std::nullopt},
          {body(a("/outlet/item")), std::nullopt},
          {body(a("//shop.example/p?aff=1")), say(1, "//shop.example/p?aff=1")},
          {body(a(partner) + a("https://b.example/?aff=2") + a(partner)), say(3, partner)},
          {body(a("https://shop.example/" + std::string(150, 'p') + "?aff=1")),
           say(1, cut_code_points("https://shop.example/" + std::string(150, 'p'), 120))},
      },
      c);
}

TEST_F(Pickers, AriaCurrent) {
  // This address is not stored in the shared crawl; the picker compares the links with the address
  // it is given.
  const std::string u = "https://site.test/shop/";
  auto say = [](const std::string& t) {
    return "a link to this very page in the navigation or breadcrumbs without aria-current: \"" +
           t + "\"";
  };
  // A link must resolve to exactly this page: one with a fragment, such as /shop/#top, is left
  // out. A non-empty aria-current, even 'false', counts as set, while an empty one counts as
  // missing. Outside nav, the class must contain "breadcrumb" in lower case, as "site-breadcrumbs"
  // does and "Breadcrumb" does not, or the aria-label must say it. The link text is cut to 60 of
  // its 70 characters.
  expect_cases(
      p_aria_current,
      {
          {body("<nav><a href='/shop/'>Shop</a></nav>"), say("Shop"), ""},
          {body("<nav><a href='/shop/' aria-current='page'>Shop</a></nav>"), std::nullopt},
          {body("<nav><a href='/shop/' aria-current='false'>Shop</a></nav>"), std::nullopt},
          {body("<nav><a href='/shop/' aria-current=''>Shop</a></nav>"), say("Shop")},
          {body("<nav><a href='/about/'>About</a></nav>"), std::nullopt},
          {body("<nav><a href='/shop/#top'>Top</a><a href='#x'>x</a></nav>"), std::nullopt},
          {body("<nav><a href='javascript:void(0)'>x</a></nav>"), std::nullopt},
          {body("<ol class='site-breadcrumbs'><li><a href='https://site.test/shop/'>Shop</a></li>"
                "</ol>"),
           say("Shop")},
          {body("<div aria-label='breadcrumb'><a href='/shop/'>Here</a></div>"), say("Here")},
          {body("<div class='Breadcrumb'><a href='/shop/'>Here</a></div>"), std::nullopt},
          {body("<div><a href='/shop/'>Not in nav</a></div>"), std::nullopt},
          {body("<nav><a href='/shop/'>" + std::string(70, 'w') + "</a></nav>"),
           say(std::string(60, 'w'))},
      },
      *crawl, u);
}

// What xmllint --html gives for count(query) on a page file.
std::string xmllint_count(const std::filesystem::path& file, const std::string& query) {
  // The query stands between double quotes in a shell command, so it must not contain a double
  // quote, a dollar sign or a backquote. count() also requires that it select nodes. Parser
  // complaints about the markup are dropped with the error output.
  std::string cmd =
      "xmllint --html --xpath \"count(" + query + ")\" '" + file.string() + "' 2>/dev/null";
  std::string out;
  if (FILE* f = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    ::pclose(f);
  }
  // The line break after the number is stripped so the result compares with std::to_string. If
  // xmllint is missing the text is empty, which equals no number, and the query fails instead of
  // passing unnoticed.
  return strip(out);
}

// A second XPath engine acts as the reference, so no expected counts are written down here. The
// page holds at least one element for most query parts, since a query that selects nothing on both
// sides would prove little.
TEST(Queries, SelectWhatXmllintSelects) {
  const std::string html =
      "<html lang='en'><head><script type='APPLICATION/ld+json'>{}</script></head><body>"
      "<header><nav><a href='/'>Home</a></nav></header><main><h1>T</h1><h2>S</h2>"
      "<div onclick='x()'>a</div><span tabindex='0'>b</span><li aria-selected='true'>c</li>"
      "<button aria-expanded='false' aria-controls='p'>d</button><div role='tab'>e</div>"
      "<div role='tabpanel' id='p'></div><dialog>f</dialog><details><summary>Q?</summary></details>"
      "<video muted><track kind='captions'></video><video></video>"
      "<iframe src='https://youtube.com/x'></iframe><iframe "
      "src='https://soundcloud.com/x'></iframe>"
      "<audio></audio><div style='background-image:url(a.png)'>g</div>"
      "<p><strong>Bold</strong></p><p>\u2022 one</p><p>- two</p>"
      "<table><tr><th colspan='2'>T</th></tr><tr><td>a</td><td>b</td></tr></table>"
      "<table><tr><td>x</td></tr></table><img alt='' src='a.png'><img src='b.png'>"
      "<pre>a   b   c</pre><time datetime='2024-01-01'>Jan</time><dl><dt>Q?</dt><dd>A</dd></dl>"
      "<p class='byline'>By N</p><a rel='author' href='/n'>N</a>"
      "<ol class='breadcrumb'><li><a href='/x'>X</a></li></ol></main></body></html>";
  auto file = std::filesystem::temp_directory_path() /
              ("zelto-queries-" + std::to_string(::getpid()) + ".html");
  // The stream closes at the end of the statement, so xmllint sees the complete file. Both sides
  // must parse the same text, or a difference in the counts would say nothing about the queries.
  std::ofstream(file, std::ios::binary) << html;
  Doc d = page(html);
  // Each entry has to select nodes, attributes and text nodes included. A new query that returns a
  // number or a boolean would make count() fail on the xmllint side.
  const std::vector<std::string> queries = {
      "//script[translate(@type,'APLICTONJSD','aplictonjsd')='application/ld+json']",
      "//main | //*[@role='main']",
      "//article[not(ancestor::article)]",
      "//div[@onclick or @tabindex][not(@role)] | //span[@onclick or @tabindex][not(@role)] | "
      "//*[@aria-expanded or @aria-pressed or @aria-selected][not(@role)][not(self::button or "
      "self::a[@href] or self::input or self::select or self::textarea or self::summary or "
      "self::details)]",
      "//*[@aria-expanded] | //*[@role='tab'] | //*[@role='dialog'] | //dialog | //details | "
      "//*[@aria-haspopup]",
      "//video | //iframe[contains(@src,'youtube') or contains(@src,'vimeo') or "
      "contains(@src,'wistia')]",
      "//video[@muted or not(.//track)]",
      "//audio | //iframe[contains(@src,'soundcloud') or contains(@src,'spotify') or "
      "contains(@src,'podcast')]",
      "//*[contains(@style,'background-image') or "
      "contains(@style,'background:')][contains(@style,'url(')]",
      "//p[count(*)=1][b or strong][string-length(normalize-space(.)) < "
      "80][normalize-space(.) = normalize-space(b | strong)]",
      "//p[starts-with(normalize-space(.), '- ') or (br and contains(., 'x'))]",
      "//table[not(.//th)][count(.//tr) <= 2]",
      "//table[.//th]",
      "//*[@aria-controls][@aria-expanded='false' or @role='tab']",
      "//*[@role='tabpanel']",
      "//nav//a[@href] | //*[@aria-label='breadcrumb' or contains(@class,'breadcrumb')]//a[@href]",
      "//img[@alt='']",
      "//img[not(@alt)]",
      "//time[@datetime]",
      "//*[@rel='author'] | //*[contains(@class,'author') or contains(@class,'byline')]",
      "//h1|//h2",
      "//h1//text()",
      "//html/@lang",
  };
  // xpath_strings gives one string per selected node, so its size is comparable with count(). For
  // "//h1|//h2" both sides must say 2: the page has one of each.
  for (const auto& q : queries)
    EXPECT_EQ(xmllint_count(file, q), std::to_string(d.root().xpath_strings(q).size())) << q;
  // EXPECT does not leave the test on a mismatch, so the file is removed after failing queries
  // too.
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace zelto::checks::reading
