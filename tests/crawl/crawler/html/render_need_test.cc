// Rendering need: the seven rules, their strict thresholds and their why
// texts, on fixture pages and on pages built to sit on each threshold.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/regex.h"
#include "crawl/crawler/html/codecs.h"
#include "crawl/crawler/html/extract.h"
#include "crawl/crawler/html/html.h"
#include "crawl/crawler/html/render_need.h"
#include "pages.h"

namespace zelto::crawl {
namespace {

using testing::read_page;
using testing::words;

// The body comes first because most cases need no head. sized() below cuts the fixed closing tags
// off again by their length, so a change to them has to be made there as well.
std::string page(const std::string& body, const std::string& head = "") {
  return "<html><head>" + head + "</head><body>" + body + "</body></html>";
}

// Puts all the inline characters into the first script and leaves the others empty, so the number
// of scripts and the amount of inline code can be set apart: scripts(7, 250 * 1024) is seven
// scripts with 250 KB in total, scripts(3) is three scripts with 0 KB.
std::string scripts(int count, std::size_t inline_chars = 0) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::size_t share = i == 0 ? inline_chars : 0;
    out += "<script>" + std::string(share, 'x') + "</script>";
  }
  return out;
}

// The same string is parsed and handed on raw, since render_need takes both the tree and the body
// text it came from.
RenderNeed judge(const std::string& body) {
  Doc doc = parse_html(body, "utf-8");
  return render_need(doc.root(), body);
}

struct Case {
  const char* why;
  std::string body;
  std::string need;
  // Compared as a whole string, so the counts, the label of the app root and the rounding are all
  // part of the check.
  std::string because;
};

void check(const Case& c) {
  RenderNeed got = judge(c.body);
  EXPECT_EQ(got.need, c.need) << c.why;
  EXPECT_EQ(got.why, c.because) << c.why;
}

TEST(RenderNeed, FixturePages) {
  // An app root without an id to show is labelled by its tag, as <app-root> is here. The texts
  // have no singular form, hence "1 words".
  const Case cases[] = {
      {"react shell", read_page("render_empty_root.html"), "javascript",
       "empty #root app root, 0 words in the HTML"},
      {"angular app root with a hydrate call", read_page("render_app_root.html"), "partial",
       "<app-root> app root with 26 words, hydrated"},
      {"noscript warning across a line break", read_page("render_noscript.html"), "javascript",
       "<noscript> asks for JavaScript, 1 words in the HTML"},
  };
  for (const auto& c : cases) check(c);
}

TEST(RenderNeed, WhyTextsOfEachRule) {
  // 60 words of 24 letters next to 300000 inline characters: half a percent of text.
  const std::string long_word = "abcdefghijklmnopqrstuvwx";
  // For the thin text, 60 words of 24 letters and 59 spaces are 1499 bytes in a body of 301562,
  // which is 0.497% and prints as 0.5%. The KB figure is cut, not rounded: 300000 / 1024 is 292.97
  // and prints as 292.
  const Case cases[] = {
      {"nothing at all", page(""), "server", "0 words in the HTML"},
      {"words next to many scripts", page("<p>" + words(12) + "</p>" + scripts(7, 250 * 1024)),
       "javascript", "12 words in the HTML next to 7 scripts, 250 KB of inline scripts"},
      {"little text in a lot of script",
       page("<p>" + words(60, long_word) + "</p>" + scripts(1, 300000)), "javascript",
       "text is 0.5% of the HTML, 60 words next to 292 KB of inline scripts"},
      {"next.js page",
       page("<div id='__next'><p>" + words(480) +
            "</p></div><script id='__NEXT_DATA__' "
            "type='application/json'>{}</script>"),
       "partial", "#__next app root with 480 words, hydrated (__NEXT_DATA__)"},
      {"nuxt payload without an app root",
       page("<p>" + words(300) + "</p><script>window.__NUXT__={}</script>"), "partial",
       "300 words in the HTML, hydrated (__NUXT__)"},
      {"plain page", page("<p>" + words(1250) + "</p>"), "server", "1250 words in the HTML"},
  };
  for (const auto& c : cases) check(c);
}

TEST(RenderNeed, ThresholdsAreStrict) {
  // Rule 4 on an exact share: 79 two-letter words (236 bytes of text) in a
  // body of exactly 23600 bytes is a share of 0.01, not below it.
  auto sized = [](std::size_t total) {
    // The script has 20001 characters, one more than the limit that the "exactly 20000" case shows
    // to be too few. The comment opened at the end will hold the padding, which adds bytes to the
    // body but no words.
    std::string body = page("<p>" + words(79, "ab") + "</p>" + scripts(1, 20001) + "<!--");
    std::string tail = "--></body></html>";
    body.erase(body.size() - std::string("</body></html>").size());  // page() closed it
    std::size_t used = body.size() + tail.size();
    // total must be at least used, 20307 bytes here, because the unsigned difference would wrap
    // around to a huge count. For 23600 the padding is 3293 characters.
    return body + std::string(total - used, 'p') + tail;
  };
  // Each pair sits on both sides of one limit while the other conditions of its rule hold. An
  // empty app root needs fewer than 20 words inside and fewer than 200 visible ones; the script
  // count rule needs fewer than 30 words and at least 3 scripts. Thin text needs fewer than 80
  // words, more than 20000 inline characters and a share below 0.01. With 20000 characters the
  // share is 179 / 20242, about 0.9%, so only the character limit keeps that page at "server".
  const Case cases[] = {
      {"app root words 19", page("<div id='root'>" + words(19) + "</div>"), "javascript",
       "empty #root app root, 19 words in the HTML"},
      {"app root words 20", page("<div id='root'>" + words(20) + "</div>"), "server",
       "20 words in the HTML"},
      {"visible words 199 beside an empty root",
       page("<div id='root'></div><p>" + words(199) + "</p>"), "javascript",
       "empty #root app root, 199 words in the HTML"},
      {"visible words 200 beside an empty root",
       page("<div id='root'></div><p>" + words(200) + "</p>"), "server", "200 words in the HTML"},
      {"29 words, 3 scripts", page("<p>" + words(29) + "</p>" + scripts(3)), "javascript",
       "29 words in the HTML next to 3 scripts, 0 KB of inline scripts"},
      {"30 words, 3 scripts", page("<p>" + words(30) + "</p>" + scripts(3)), "server",
       "30 words in the HTML"},
      {"29 words, 2 scripts", page("<p>" + words(29) + "</p>" + scripts(2)), "server",
       "29 words in the HTML"},
      {"1023 inline characters are 0 KB", page(scripts(3, 1023)), "javascript",
       "0 words in the HTML next to 3 scripts, 0 KB of inline scripts"},
      {"80 words in thin text", page("<p>" + words(80, "ab") + "</p>" + scripts(1, 300000)),
       "server", "80 words in the HTML"},
      {"inline characters exactly 20000",
       page("<p>" + words(60, "ab") + "</p>" + scripts(1, 20000)), "server",
       "60 words in the HTML"},
      {"share exactly 0.01", sized(23600), "server", "79 words in the HTML"},
      {"share just below 0.01 prints as 1.0%", sized(23601), "javascript",
       "text is 1.0% of the HTML, 79 words next to 19 KB of inline scripts"},
  };
  for (const auto& c : cases) check(c);
}

TEST(RenderNeed, AppRoots) {
  // Words of an app root are counted from the root down, title included, while visible words come
  // from the body. With ng-app on html, 25 title words and "Hydrate me" make 27, so the root is
  // not empty; "Two words" makes 2, so it is, and the text still reports 0 words. A name in
  // brackets follows "hydrated" only when a marker was found; the word "hydrate" alone adds none.
  // In the last case 25 words pass the limit of 20 but not the 30 beside 3 scripts, and that rule
  // is asked before hydration.
  const Case cases[] = {
      {"empty id is labelled by its tag", page("<div id='' data-reactroot></div>"), "javascript",
       "empty <div> app root, 0 words in the HTML"},
      {"the outer of two roots", page("<div id='root'><div id='app'></div></div>"), "javascript",
       "empty #root app root, 0 words in the HTML"},
      {"ng-app on html counts the title as app root words",
       "<html ng-app><head><title>" + words(25) +
           "</title></head><body><p>Hydrate me</p>"
           "</body></html>",
       "partial", "<html> app root with 27 words, hydrated"},
      {"ng-app on html with a short title",
       "<html ng-app><head><title>Two words</title></head><body></body></html>", "javascript",
       "empty <html> app root, 0 words in the HTML"},
      {"app root, marker and enough words",
       page("<div id='app'>" + words(250) + "</div><!-- __APOLLO_STATE__ -->"), "partial",
       "#app app root with 250 words, hydrated (__APOLLO_STATE__)"},
      {"app root, rehydrate inside a longer word",
       page("<div id='app'>" + words(250) + "</div><script>rehydrateStore()</script>"), "partial",
       "#app app root with 250 words, hydrated"},
      {"app root without any hint", page("<div id='app'>" + words(250) + "</div>"), "server",
       "250 words in the HTML"},
      {"a rule of 2-4 wins over rule 5",
       page("<div id='app'>" + words(25) + "</div>" + scripts(3) + "<!-- __NUXT__ -->"),
       "javascript", "25 words in the HTML next to 3 scripts, 0 KB of inline scripts"},
  };
  for (const auto& c : cases) check(c);
}

TEST(RenderNeed, NoscriptAndWords) {
  // A noscript warning counts only when the page has a script. Words are runs of two or more
  // letters, so "你好" is one word and "a_b x" has none. Markers are looked for in the raw body,
  // which is why one in a comment or an attribute is found, and they are reported in the page's
  // own spelling.
  const Case cases[] = {
      {"noscript warning with a script",
       page("<noscript>Please enable JavaScript to continue</noscript><p>Hi there</p>" +
            scripts(1)),
       "javascript", "<noscript> asks for JavaScript, 2 words in the HTML"},
      {"the same page without a script",
       page("<noscript>Please enable JavaScript to continue</noscript><p>Hi there</p>"), "server",
       "2 words in the HTML"},
      {"'off' also matches the start of offers",
       page("<noscript>JavaScript offers more</noscript>" + scripts(1)), "javascript",
       "<noscript> asks for JavaScript, 0 words in the HTML"},
      {"a harmless noscript",
       page("<noscript><img src='/pixel.gif'>Tracking</noscript>" + scripts(1)), "server",
       "0 words in the HTML"},
      {"hidden text never counts",
       page("<script>alpha beta</script><style>gamma delta</style><noscript>epsilon</noscript>"
            "<template>zeta eta</template><svg><text>theta iota</text></svg>",
            "<title>Title words</title>"),
       "server", "0 words in the HTML"},
      {"digits, underscores and single letters are not words", page("<p>2024 a_b x</p>"), "server",
       "0 words in the HTML"},
      {"words in any script", page("<p>Hello wörld 你好</p>"), "server", "3 words in the HTML"},
      {"no-break spaces separate words", page("<p>one&nbsp;two\u3000three</p>"), "server",
       "3 words in the HTML"},
      {"a marker keeps the page's case, found in a comment",
       page("<p>" + words(300) + "</p><!-- __next_data__ -->"), "partial",
       "300 words in the HTML, hydrated (__next_data__)"},
      {"a marker in an attribute",
       page("<div data-server-rendered='true'>" + words(300) + "</div>"), "partial",
       "300 words in the HTML, hydrated (data-server-rendered)"},
  };
  for (const auto& c : cases) check(c);
}

TEST(RenderNeed, InlineScriptsAreCountedInCharacters) {
  std::string accents;
  for (int i = 0; i < 1024; ++i) accents += "\xC3\xA9";  // 1024 characters, 2048 bytes
  // Counted in bytes, the script would print as 2 KB. The two empty scripts bring the number to
  // three, which the rule that prints the KB figure needs.
  RenderNeed got = judge(page("<script>" + accents + "</script>" + scripts(2)));
  EXPECT_EQ(got.why, "0 words in the HTML next to 3 scripts, 1 KB of inline scripts");
}

// Pages for the walks: the fixture pages and small ones built for the
// corners of the visible text and the app root.
std::vector<std::string> walk_pages() {
  std::vector<std::string> bodies;
  for (const char* name : {"head.html", "positions.html", "queries.html", "render_empty_root.html",
                           "render_app_root.html", "render_noscript.html"}) {
    bodies.push_back(read_page(name));
  }
  // Visible letters follow each hidden element (d after the svg, g after the style), so a walk
  // that does not leave the hidden state at the right end tag loses them. The app roots are nested
  // three deep, with html as the outermost.
  bodies.push_back(
      "<html ng-app><head><title>t</title><script>s</script></head><body><p>a<svg><text>b</text>"
      "<g><text>c</text></g></svg>d<template><p>e</p></template><style>f</style>g<noscript>h"
      "</noscript><div id='app'><span>i</span><script>j</script><div id='root'>k</div></div>"
      "<![CDATA[l]]></p></body></html>");
  bodies.push_back("<body><svg><div id='root'><p>inside svg</p></div></svg><nuxt>n</nuxt></body>");
  bodies.push_back("<p>before</p><frameset><frame src=x></frameset><app-root>x</app-root>");
  bodies.push_back("<body><p>one two</p><svg><body>three four</body></svg>five</body>six seven");
  bodies.push_back(
      "<p>ab<br>cd</p><!-- x --><p>caf\xC3\xA9s na\xC3\xAFve 12 ab1cd "
      "\xE2\x85\xA0\xE2\x85\xA1</p>");
  // App roots: several ids, a repeated id attribute, the attributes and tags
  // that mark one, hidden text inside one, and an empty one.
  bodies.push_back(
      "<body><div id='main'><div id='x' id='root'>a b</div><div id='svelte'>c d<script>e f"
      "</script><template>g h</template><svg>i j</svg>k l</div></div></body>");
  // The section comes first in the document and wins over #root: the kind of mark gives no
  // precedence.
  bodies.push_back(
      "<body><p>one two</p><section data-reactroot=''>three <b>four</b></section>"
      "<div id='root'>five</div></body>");
  bodies.push_back("<body><main><article ng-app='shop'>ab cd</article></main></body>");
  bodies.push_back("<body><p>before</p><nuxt></nuxt><div id='__nuxt'>after</div></body>");
  // The XPath compares ids exactly, so neither "App" nor " app" is an app root, and this page has
  // none.
  bodies.push_back("<body><div id='App'>case</div><div id=' app'>space</div><p>none</p></body>");
  // The template itself matches by its id, yet its text does not count, since the ancestor test
  // sees the template too.
  bodies.push_back("<body><template id='app'>inside a template</template>outside</body>");
  bodies.push_back("<html><body><div>x</div></body></html><div id='q-app'>after the page</div>");
  return bodies;
}

// The tree walks of visible_text, app_root and page_text select what the
// XPath definitions of the visible text and the app root select.
TEST(RenderNeed, WalksMatchTheirXPathDefinitions) {
  // Starts at text() so that it can be put behind "//body//" for the whole page or ".//" for what
  // lies below one node.
  const std::string visible =
      "text()[not(ancestor::script) and not(ancestor::style) and not(ancestor::noscript) and "
      "not(ancestor::template) and not(ancestor::svg)]";
  // The [1] applies to the children of each parent, not to the whole document, so the query can
  // return several nodes when roots are nested or lie in different places. That is why the test
  // takes the front of the list.
  const std::string app_root_query =
      "//*[@id='root' or @id='app' or @id='__next' or @id='___gatsby' or @id='__nuxt' or "
      "@id='__layout' or @id='q-app' or @id='svelte' or @data-reactroot or @ng-app or "
      "self::nuxt or self::app-root][1]";
  // One space between text nodes keeps words apart that only a tag separates: "ab<br>cd" has to
  // give "ab cd", two words, and not "abcd".
  auto joined = [](const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
    return out;
  };
  for (const std::string& body : walk_pages()) {
    Doc doc = parse_html(body, "utf-8");
    Node root = doc.root();
    const std::string expected_text = joined(root.xpath_strings("//body//" + visible));
    EXPECT_EQ(visible_text(root), expected_text) << body;
    EXPECT_EQ(visible_words(root), count_words(expected_text)) << body;
    std::vector<Node> roots = root.xpath(app_root_query);
    // A page without an app root is expected to give an empty Node, and the comparison below
    // covers that case as well.
    Node expected = roots.empty() ? Node() : roots.front();
    EXPECT_EQ(app_root(root), expected) << body;
    const PageText text = page_text(root);
    EXPECT_EQ(text.scripts, root.xpath("//script")) << body;
    EXPECT_FALSE(text.texts_side_by_side) << body;
    // The words below an app root can only be compared when there is one; the page with the ids
    // "App" and " app" skips this part.
    if (expected) {
      // The ancestor tests look past the app root up to the top of the document, so a root that
      // itself lies inside a hidden element has no visible text either.
      const std::string below = joined(expected.xpath_strings(".//" + visible));
      EXPECT_EQ(visible_text_below(expected), below) << body;
      EXPECT_EQ(text.app_root_words, count_words(below)) << body;
    }
  }
}

// extract measures the page in its own walk and judges it as render_need
// judges the document it hands on.
TEST(RenderNeed, ExtractJudgesAsRenderNeedDoes) {
  for (const std::string& body : walk_pages()) {
    std::optional<Doc> doc;
    PageRecord record = extract("http://example.com/", body, "text/html", "", {}, doc);
    ASSERT_TRUE(doc.has_value());
    // A second judgement from the same tree and body. The record's values come from extract's own
    // walk, so a rule or a way of counting changed on one side only shows up here.
    RenderNeed alone = render_need(doc->root(), body);
    EXPECT_EQ(record.render_need, alone.need) << body;
    EXPECT_EQ(record.render_why, alone.why) << body;
  }
}

TEST(RenderNeed, ExtractKeepsThePair) {
  PageRecord record =
      extract("http://example.com/", read_page("render_empty_root.html"), "text/html");
  EXPECT_EQ(record.render_need, "javascript");
  EXPECT_EQ(record.render_why, "empty #root app root, 0 words in the HTML");
}

// The marker found is the pattern's first match over the body with its
// non-ASCII bytes masked: the leftmost, whatever the order of the markers,
// in the page's own case, never a Unicode letter folded into one.
TEST(RenderNeed, HydrationMarkerIsThePatternsFirstMatch) {
  // IGNORECASE lets "__next_data__" match, and ASCII keeps that folding to the letters a to z.
  // Without it the long s and the Kelvin sign could stand for "s" and "k" in "__sveltekit".
  const zelto::Regex pattern(
      "__NEXT_DATA__|__NUXT__|__INITIAL_STATE__|__PRELOADED_STATE__|__APOLLO_STATE__|"
      "__remixContext|__sveltekit|__staticRouterHydrationData|data-server-rendered|astro-island",
      zelto::Regex::IGNORECASE | zelto::Regex::ASCII);
  // In "__NUXT__NEXT_DATA__" the two markers share the middle underscores, and the one that starts
  // first wins. In "___NUXT__" the match starts at the second underscore. Others break off just
  // before a marker is complete, so a search that accepts a prefix or reads past the end fails: of
  // the three state names in one text, only "__APOLLO_STATE__" is whole.
  const std::vector<std::string> bodies = {
      "",
      "<p>plain page with a-dash and an_underscore</p>",
      "__NEXT_DATA__",
      "x__next_data__x",
      "___NUXT__",
      "__NUXT__NEXT_DATA__",
      "astro-island then __NUXT__",
      "__NUXT__ then astro-island",
      "a-b-c-d-e- DATA-SERVER-RENDERED",
      "xdata-server-rendered astro-islands",
      "<astro-island uid=1>",
      "__remixcontext __SvelteKit __staticrouterhydrationdata",
      "__INITIAL_STATE_ __PRELOADED_STATE __APOLLO_STATE__",
      "__NEXT_DAT",
      "data-server-rendere",
      "__\xC5\xBFveltekit __svelte\xE2\x84\xAAit",
      "caf\xC3\xA9 __apollo_state__ \xFF",
      "-island astro- astr-island",
  };
  for (const std::string& body : bodies) {
    const auto found = pattern.search(ascii_view(body));
    // No match has to come back as an empty string, not as an error.
    EXPECT_EQ(hydration_marker(body), found ? found->group(0) : "") << body;
  }
}

// Words are counted as the pattern that defines them finds them, in every
// script and at every edge of a run.
TEST(RenderNeed, WordCountIsThePatternsMatchCount) {
  // Letters, letter numbers and other numbers make words; decimal digits, underscores and
  // combining marks break them.
  const zelto::Regex pattern(R"([\p{L}\p{Nl}\p{No}]{2,})");
  const std::vector<std::string> texts = {
      "",
      "a",
      "ab",
      "a b cd",
      "don't stop-here",
      "x1y 22 ab_cd",
      "\u00bd\u00bd half",
      "\u2160\u2161 roman",
      "\u0915\u093f\u0924\u093e\u092c",
      "\u65e5\u672c\u8a9e \u6587",
      "caf\u00e9 e\u0301t\u00e9",
      "\u02b0\u02b1 modifier",
      "end ab",
      "\U0001d400\U0001d401 math",
      "ab\xff"
      "cd",
      "\xe3\x80 ab",
  };
  for (const std::string& text : texts)
    EXPECT_EQ(count_words(text), pattern.findall(text).size()) << text;
}

}  // namespace
}  // namespace zelto::crawl
