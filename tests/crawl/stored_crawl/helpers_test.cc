// Page and URL helpers: tables of inputs and what the checks rely on.
#include <gtest/gtest.h>

#include "core/regex.h"
#include "crawl/crawler/html/html.h"
#include "crawl/stored_crawl/helpers.h"

namespace zelto::checks {
namespace {

TEST(Helpers, Words) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"Don't stop-me now, 2 cups!", {"Don't", "stop-me", "now", "2", "cups"}},
      {"  ", {}},
      {"__ a_b", {"a_b"}},
      {"Grüße aus Köln", {"Grüße", "aus", "Köln"}},
      {"日本語 text", {"日本語", "text"}},
  };
  for (const auto& c : cases) EXPECT_EQ(words(c.text), c.words) << c.text;
}

// ASCII text takes a quick path without the regular expression; a trailing
// "é" sends the same text down the regular expression, which must agree.
TEST(Helpers, WordsOfAsciiTextAgreeWithTheUnicodePath) {
  const char* texts[] = {
      "Don't stop-me now",
      "a--b c''d e'-f",
      "-x- 'y' z'",
      "___ __a a__ _-_ a_-_b",
      "x-y-z 1'2 3-",
      "tab\there\nnew-\nline",
      "'-'",
      "a''",
      "O'Neil's well-to-do c'mon",
  };
  std::vector<std::string> all(std::begin(texts), std::end(texts));
  // Long words, read sixteen bytes at a time: each printable character and
  // white space placed at every offset across such a stretch.
  const std::string run = "abcdefghijklmnopqrstuvwxyz_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int ch = 0x09; ch < 0x7F; ++ch) {
    if (ch > 0x0D && ch < 0x20) continue;
    for (std::size_t at = 0; at < 36; ++at) all.push_back(run.substr(0, at) + char(ch) + run);
  }
  for (const std::string& t : all) {
    auto ascii = words(t);
    auto wide = words(std::string(t) + " é");
    ASSERT_FALSE(wide.empty()) << t;
    wide.pop_back();
    EXPECT_EQ(ascii, wide) << t;
    EXPECT_EQ(word_count(t), ascii.size()) << t;
    EXPECT_EQ(word_count(std::string(t) + " é"), ascii.size() + 1) << t;
  }
}

// Text with characters past ASCII is read a stretch at a time, each
// stretch between ASCII characters no word holds; the words must be those
// the pattern finds reading the whole text at once.
TEST(Helpers, WordsOfMixedTextAgreeWithThePatternOverTheWholeText) {
  const Regex whole(R"([\w\p{M}]+(?:['’\-][\w\p{M}]+)*)");
  const char* pieces[] = {"é",  "’",    "e\u0301", "_",  "'",  "-", " ", ",", "a",  "Z9",
                          "日", "\xff", "\xc3",    "ß-", "’s", "(", "/", ".", "\n", "__"};
  std::vector<std::string> texts = {"café au lait",
                                    "l’été—déjà",
                                    "naïve_x x_é",
                                    "-é- 'é' é'",
                                    "\xc3(é)",
                                    "a\xff"
                                    "b é",
                                    "e\u0301-e\u0301’e"};
  // Every pair and triple of the pieces, so that each stands beside each.
  for (const char* a : pieces)
    for (const char* b : pieces) {
      texts.push_back(std::string(a) + b + "é");
      for (const char* c : pieces) texts.push_back(std::string("é") + a + b + c);
    }
  for (const std::string& t : texts) {
    std::vector<std::string> expected;
    for (const auto& m : whole.finditer(t)) {
      std::string w = t.substr(m.start(), m.end() - m.start());
      if (w.find_first_not_of('_') != std::string::npos) expected.push_back(w);
    }
    EXPECT_EQ(words(t), expected) << t;
    EXPECT_EQ(word_count(t), expected.size()) << t;
  }
}

TEST(Helpers, BodyTextPrefersTheMainContent) {
  auto d = crawl::parse_decoded_html(
      "<html><head><title>T</title></head><body><nav>Menu</nav><header>Top</header>"
      "<main><h1>Tea</h1><p>Green   tea.</p><script>var x;</script></main>"
      "<footer>Foot</footer></body></html>");
  EXPECT_EQ(body_text(d), "Tea Green tea.");
  EXPECT_EQ(body_text(d, false), "Menu Top Tea Green tea. Foot");
  auto plain = crawl::parse_decoded_html(
      "<body><nav>Menu</nav><div>Body <b>text</b></div><aside>Side</aside></body>");
  EXPECT_EQ(body_text(plain), "Body text");
}

// Which element is read: the first <main>, else the first role="main",
// else an <article> only when it is the only one, else the body without its
// navigation and the like; text is never read inside script and the like.
TEST(Helpers, BodyTextPicksItsElement) {
  struct Case {
    const char* why;
    const char* html;
    const char* main_text;
    const char* whole_text;
  } cases[] = {
      {"the first main of two", "<body>a<main>one</main><main>two</main></body>", "one",
       "a one two"},
      {"main before a role", "<body><div role=main>r</div><main>m</main></body>", "m", "r m"},
      {"a role is matched exactly", "<body><div role=Main>R</div><p role=main>r</p>x</body>", "r",
       "R r x"},
      {"the only article", "<body><nav>n</nav><article>a <!-- c --><b>b</b></article></body>",
       "a b", "n a b"},
      {"two articles read the body",
       "<body><nav>n</nav><article>a</article><article>b</article>"
       "<footer>f</footer></body>",
       "a b", "n a b f"},
      {"a main inside navigation still counts", "<body><nav>n<main>m</main></nav></body>", "m",
       "n m"},
      {"a skipped main gives nothing", "<body><main><script>s</script></main></body>", "", ""},
      {"hidden parts never count",
       "<body><main>a<svg><text>t</text></svg><style>x</style>"
       "<noscript>n</noscript><template>t</template>b</main></body>",
       "a b", "a b"},
      {"the body kept without skipped parts",
       "<body><header>h</header><div>d<aside>s</aside>"
       "</div><footer>f</footer>e</body>",
       "d e", "h d s f e"},
      {"white space collapsed across elements", "<body><p>a\n  b</p><p>\tc </p></body>", "a b c",
       "a b c"},
  };
  for (const auto& c : cases) {
    auto d = crawl::parse_decoded_html(c.html);
    EXPECT_EQ(body_text(d), c.main_text) << c.why;
    EXPECT_EQ(body_text(d, false), c.whole_text) << c.why;
  }
}

// The prose of a page without its program text: code, listings and
// signatures of documentation generators each stand as one U+FFFC, the
// letters written against them with them; prose_text parts its lines at
// blocks, and marks where each link begins and ends within its line.
TEST(Helpers, ProseLeavesProgramTextOut) {
  const std::string C = "\uFFFC";
  struct Case {
    const char* why;
    const char* html;
    std::string prose;
  } cases[] = {
      {"code, tt and var", "<body><p>Call <code>f()</code>, see <tt>x</tt> and <var>n</var>.</p>",
       "Call " + C + " , see " + C + " and " + C + " ."},
      {"letters against code", "<body><p>A <code>Mul</code>tipliable or <code>u8</code>s.</p>",
       "A " + C + " or " + C + " ."},
      {"a Haddock signature", "<body><p class=src><a class=def>(!!)</a> :: [a]</p><p>Ok</p>",
       C + " Ok"},
      {"a Doxygen listing", "<body><div class=fragment><div class=line>a();</div></div>Ok</body>",
       C + " Ok"},
      {"a numbered row", "<body><div class=line><span class=lineno>1</span>a();</div>Ok</body>",
       C + " Ok"},
      {"a line block of prose", "<body><div class=line-block><div class=line>Roses</div></div>",
       "Roses"},
      {"a Texinfo definition",
       "<body><dl class=def><dt><strong>null</strong> (A)</dt><dd>Return it.</dd></dl>",
       C + " Return it."},
      {"a Texinfo 7 definition", "<body><dl><dt class=deftypefn>int f</dt><dd>Ok</dd></dl>",
       C + " Ok"},
      {"a glossary term", "<body><dl><dt class=definition>Tea</dt><dd>A drink.</dd></dl>",
       "Tea A drink."},
      {"a reveal.js fragment", "<body><p class=fragment>Shown next</p></body>", "Shown next"},
      // Program text set by a class word: one holding "code" in any case,
      // or a monospace role written as a class.
      {"a span of class code", "<body><p>Use <span class=code>occured</span> here.</p>",
       "Use " + C + " here."},
      {"Erlang's bold_code", "<body><p>See <span class=bold_code>lists:map/2</span>.</p>",
       "See " + C + " ."},
      {"Pandoc's sourceCode", "<body><div class=sourceCode><p>x = null</p></div>Ok</body>",
       C + " Ok"},
      {"a keyboard role", "<body><p>Press <span class='key kbd'>Ctrl</span> now.</p>",
       "Press " + C + " now."},
      // A class word that merely holds the letters is a shop's field or a
      // page's kind; a word or a part naming a listing, a language or a
      // piece of code is program text.
      {"a shop's fields",
       "<body><p>Ship to <span class=postcode>AB1</span> <span class=zipcode>0</span> <span "
       "class=promo-code>P</span> <span class=coupon-code>C</span> <span "
       "class=countryCode>US</span> <span class=barcode>9</span>.</p><div "
       "class=code-of-conduct><p>Be kind.</p></div></body>",
       "Ship to AB1 0 P C US 9 . Be kind."},
      {"a highlighter's classes",
       "<body><p>A <span class=hljs-keyword>fn</span> <span class='language-rust'>y</span> "
       "<span class=code-header>h</span> <span class=prism-code>p</span> <span "
       "class=inlineCode>i</span> <span class=sourceCode>s</span> <span "
       "class=hljs>j</span>.</p></body>",
       "A " + C + " " + C + " " + C + " " + C + " " + C + " " + C + " " + C + " ."},
      // The same words inside a longer word, a shop's emphasis and a
      // language of prose are no program text.
      {"a shop's emphasis and a prose language",
       "<body><p>A <span class=highlight>x</span> <span class=product-highlight>y</span> "
       "<span class=promo-code-container>z</span> <span class=lang-en>e</span> <span "
       "class=languageSwitcher>l</span> <span class=product-hljs>h</span>.</p></body>",
       "A x y z e l h ."},
      {"a highlighter's wrapper holds its listing in a pre",
       "<body><div class=highlight-python><div class=highlight><pre>x</pre></div></div>Ok</body>",
       C + " Ok"},
      {"Racket's identifiers",
       "<body><p>Returns <span class=RktSym><a class=RktValLink>null</a></span> or <a "
       "class=RktStxLink>lambda</a>.</p></body>",
       "Returns " + C + " or " + C + " ."},
      {"declaration rows",
       "<body><table class=memberdecls><tr><td class=memItemLeft>int </td><td "
       "class=memItemRight><a>f</a> (int cnt)</td></tr></table><table><tr><td "
       "class=parameter_name><p>nmemb</p></td><td class=parameter_description><p>How "
       "many.</p></td></tr></table><p class=parameter_name>Tea</p></body>",
       C + " " + C + " " + C + " How many. Tea"},
      {"a site's class on its holders",
       "<body class=codelab><main class=code-docs><p>Tea "
       "time</p></main></body>",
       "Tea time"},
  };
  for (const auto& c : cases) {
    auto d = crawl::parse_decoded_html(c.html);
    EXPECT_EQ(main_prose(d), c.prose) << c.why;
  }
  auto d = crawl::parse_decoded_html(
      "<body><p><a href=/n>Next \u2192</a> <a href=/m>\u2192 More</a> A <code>x</code> "
      "\u2192 B</p><table><tr><td>x \u2192 y</td></tr></table></body>");
  const std::string S(1, PROSE_LINK_START), E(1, PROSE_LINK_END);
  EXPECT_EQ(prose_text(d),
            S + "Next \u2192 " + E + " " + S + "\u2192 More " + E + " A " + C + " \u2192 B");
}

TEST(Helpers, DocumentReaders) {
  auto d = crawl::parse_decoded_html(
      "<html><head><title> One </title><meta name=Description content=d1>"
      "<meta name=robots content='noindex, NoFollow'><meta name=googlebot content=nosnippet>"
      "<link rel='Canonical' href='/a'><link rel=canonical href=''>"
      "<meta property='og:title' content=og></head><body><h1>A  <i>b</i></h1><h1></h1>"
      "<title>Two</title></body></html>");
  EXPECT_EQ(titles(d), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(descs(d), (std::vector<std::string>{"d1"}));
  EXPECT_EQ(h1s(d), (std::vector<std::string>{"A b", ""}));
  EXPECT_EQ(canon_raw(d), (std::vector<std::string>{"/a", ""}));
  EXPECT_EQ(robots_metas(d), (std::vector<std::string>{"noindex, NoFollow", "nosnippet"}));
  EXPECT_EQ(prop(d, "og:title"), (std::vector<std::string>{"og"}));
  EXPECT_EQ(robots_directives("noindex, NoFollow;max-snippet:20  none"),
            (std::set<std::string>{"noindex", "nofollow", "max-snippet", "none"}));
}

TEST(Helpers, UrlsAndPagination) {
  EXPECT_EQ(normalize("../b?x=1#f", "https://Shop.test/a/c"), "https://shop.test/b?x=1");
  EXPECT_EQ(normalize(normalize("HTTPS://shop.test:443/x")), normalize("https://shop.test/x"));
  EXPECT_EQ(normalize("mailto:a@b.c"), "");
  EXPECT_EQ(path_of("https://shop.test"), "/");
  EXPECT_TRUE(is_https("HTTPS://x.test/"));
  struct Case {
    const char* url;
    std::int64_t n;
  } cases[] = {{"https://s.test/blog/page/3/", 3}, {"https://s.test/list?page=2", 2},
               {"https://s.test/list?a=1&p=7", 7}, {"https://s.test/p4", 4},
               {"https://s.test/pages/about", 0},  {"https://s.test/?pageid=2", 0}};
  for (const auto& c : cases) EXPECT_EQ(page_number(c.url), c.n) << c.url;
}

// The resolver joins absolute paths and fragments to a base in normal form
// as text; every reference, joined or not, must give what normalize gives,
// against normal bases and against bases the full rules must read.
TEST(Helpers, ResolverAgreesWithNormalize) {
  const char* bases[] = {
      "https://shop.test/a/b?q=1",   "http://shop.test:8080/",  "https://shop.test/dir/",
      "https://Shop.test/a/./b",     "https://u:p@shop.test/a", "http://shop.test:80/x",
      "https://shop.test/caf%C3%A9", "https://[::1]:8443/a/b",  "https://shop.test",
      "ftp://shop.test/a",           "relative/only",           "",
  };
  const char* hrefs[] = {
      "/",
      "/p1/",
      "/a/b?x=1&y=2#top",
      "/a?#f",
      "/a?",
      "/a#",
      "/a/../b",
      "/a/./b",
      "/a/%7e/b",
      "/a b",
      "/thé/p",
      "/a\\b",
      "/a//b",
      "//other.test/x",
      "///x",
      "#",
      "#frag",
      "#a b",
      "#\xff",
      "?x=1",
      "?",
      "p2/",
      "../up",
      " /pad ",
      "\t/tab",
      "/x\n/y",
      "https://other.test/Z",
      "HTTP://Shop.Test:80/a",
      "mailto:a@b.c",
      "/:colon",
      "/a?b=c?d",
      "/%",
      "",
  };
  for (const char* base : bases) {
    Resolver resolve(base);
    for (const char* href : hrefs) {
      EXPECT_EQ(resolve(href), normalize(href, base)) << "href \"" << href << "\", base " << base;
    }
  }
}
TEST(Helpers, ElementTestsAndLanguageTags) {
  EXPECT_TRUE(is_canonical("link", {{"rel", "alternate Canonical"}}));
  EXPECT_FALSE(is_canonical("a", {{"rel", "canonical"}}));
  EXPECT_TRUE(is_robots_meta("meta", {{"name", " GoogleBot "}}));
  EXPECT_TRUE(is_hreflang("link", {{"rel", "alternate"}, {"hreflang", "en"}}));
  EXPECT_TRUE(SEO_TAG("script", {{"type", "application/ld+json"}}));
  EXPECT_TRUE(SEO_TAG("meta", {{"charset", "utf-8"}}));
  EXPECT_FALSE(SEO_TAG("meta", {{"name", "generator"}}));
  for (const char* ok : {"en", "en-US", "zh-Hant-TW", "de-CH-1996", "es-419", "x-klingon"}) {
    EXPECT_TRUE(lang_ok(ok)) << ok;
  }
  for (const char* bad : {"", "english", "en_US", "e", "en-", "en-USA-"}) {
    EXPECT_FALSE(lang_ok(bad)) << bad;
  }
}

}  // namespace
}  // namespace zelto::checks
