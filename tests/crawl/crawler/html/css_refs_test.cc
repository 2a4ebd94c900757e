// Stylesheet references: url() values first, then imports, resolved,
// normalised and listed once, read as the browser reads the sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crawl/crawler/html/css_refs.h"

namespace zelto::crawl {
namespace {

using List = std::vector<std::string>;
// A file in a directory, so the ways of resolving differ visibly: "a.png" gives /css/a.png,
// "../img/a.png" gives /img/a.png, and an empty reference gives the sheet's own address.
const std::string kBase = "https://example.com/css/site.css";

struct Case {
  const char* why;
  std::string css;
  List expected;
};

TEST(CssRefs, Cases) {
  const Case cases[] = {
      {"nothing to find", "body { color: red }", {}},
      {"dropped prefixes and a scheme normalisation refuses",
       "a{background:url(data:image/png;base64,AAAA)} b{filter:url(#shadow)} "
       "c{x:url(about:blank)} d{x:url(javascript:void(0))} e{x:url(DATA:image/png;base64,AAAA)}",
       {}},
      {"a data: import is skipped at resolution", "@import 'data:text/css,p{}';", {}},
      {"relative and scheme-relative references",
       "a{background:url(../img/a.png)} b{background:url(//cdn.example.com/b.png)}",
       {"https://example.com/img/a.png", "https://cdn.example.com/b.png"}},
      {"quotes or none give one reference",
       "a{x:url('a.png')} b{x:url(a.png)} c{x:url(\"a.png\")} d{x:URL( 'a.png' )}",
       {"https://example.com/css/a.png"}},
      {"white space inside quotes is part of the address; unquoted, it breaks the url()",
       "a{x:url('a b.png')} b{x:url(c d.png)}",
       {"https://example.com/css/a%20b.png"}},
      {"a string a newline cuts, or an unquoted url() with a quote, names nothing",
       "a{x:url('c.png\n)} b{x:url(c'd.png)}",
       {}},
      {"imports of a string, an unquoted and a quoted url(): after the url() values, in order",
       "@import 'first.css'; @import url(x.css); @import url('y.css'); a{x:url(z.png)}",
       {"https://example.com/css/z.png", "https://example.com/css/first.css",
        "https://example.com/css/x.css", "https://example.com/css/y.css"}},
      {"fragment, host case and default port do not make new addresses",
       "a{x:url(https://Example.com:443/i.png#one)} b{x:url(https://example.com/i.png#two)}",
       {"https://example.com/i.png"}},
      {"an import of white space is the stylesheet itself",
       "@import '   ';",
       {"https://example.com/css/site.css"}},
      {"a template placeholder host is skipped, the rest stays",
       "a{x:url(https://{{cdn}}/a.png)} b{x:url(/b.png)}",
       {"https://example.com/b.png"}},
      {"bytes that are not UTF-8 are dropped",
       "/* caf\xE9 \xFF */ a{x:url(/a\xE9.png)} b{x:url(/b.png)}",
       {"https://example.com/a.png", "https://example.com/b.png"}},
      {"an upper-case @IMPORT", "@IMPORT \"up.css\";", {"https://example.com/css/up.css"}},
  };
  // The whole list is compared, so a wrong order, a duplicate or an extra address fails a row just
  // as a missing one does.
  for (const auto& c : cases) EXPECT_EQ(css_refs(kBase, c.css), c.expected) << c.why;
}

// Each pair: the shape a search took for a reference, beside its twin that
// the browser does fetch.
TEST(CssRefs, ReadAsTheBrowserReadsTheSheet) {
  // In the escapes row, \69 is the letter i, and the escape ends at "m", which is no hex digit, so
  // the keyword reads as import. The escaped parenthesis does not close the url(), which gives
  // "a).png". That address comes first although the import stands first in the sheet, because
  // url() values are listed before imports.
  const Case cases[] = {
      {"a commented-out @import", "/* @import url(old.css); */ p{color:red}", {}},
      {"its twin, honoured",
       "@import url(new.css); /* old */ p{color:red}",
       {"https://example.com/css/new.css"}},
      {"a commented-out url()", "p{/* background:url(gone.png); */ color:red}", {}},
      {"its twin, in the rule",
       "p{background:url(here.png) /* was gone.png */}",
       {"https://example.com/css/here.png"}},
      {"an @import after a rule is ignored", "p{color:red} @import 'late.css';", {}},
      {"an @import after @media is ignored", "@media print{p{x:y}} @import 'late.css';", {}},
      {"imports after @charset, @layer statements and other imports are honoured",
       "@charset \"utf-8\"; @layer base, theme; @import 'a.css'; <!-- @import \"b.css\"; -->",
       {"https://example.com/css/a.css", "https://example.com/css/b.css"}},
      {"an @layer block ends the imports", "@layer base{p{x:y}} @import 'late.css';", {}},
      {"an @import inside @media, or with a block, is no import",
       "@import 'block.css' {} @media all{@import 'nested.css';} p{}",
       {}},
      {"@import words in a string are text", "p::after{content:'@import \"x.css\";'}", {}},
      {"url() in an @namespace or @supports prelude is not fetched",
       "@namespace svg url(http://www.w3.org/2000/svg); @supports (background:url(t.png)){"
       "p{background:url(in.png)}}",
       {"https://example.com/css/in.png"}},
      {"url() inside other functions and nested rules is fetched",
       "a{b:image-set(url(one.png) 1x)} @font-face{src:url('f.woff2') format('woff2')}",
       {"https://example.com/css/one.png", "https://example.com/css/f.woff2"}},
      {"escapes are decoded",
       "@\\69mport 'esc.css'; a{x:url(a\\).png)}",
       {"https://example.com/css/a).png", "https://example.com/css/esc.css"}},
      {"@import with media, layer and supports conditions",
       "@import url(\"m.css\") layer(x) supports(display:grid) screen and (min-width:1px);",
       {"https://example.com/css/m.css"}},
  };
  for (const auto& c : cases) EXPECT_EQ(css_refs(kBase, c.css), c.expected) << c.why;
}

TEST(CssRefs, InlineImports) {
  // No base is passed here, so the addresses come back as written, apart from the white space
  // trimmed around them: ' b.css ' gives "b.css". The import in the comment is not seen.
  EXPECT_EQ(css_imports("/* @import 'a.css'; */ @import ' b.css ';"), List{"b.css"});
  EXPECT_EQ(css_imports("p{} @import 'late.css';"), List{});
}

TEST(CssRefs, AtMost2000Addresses) {
  std::string css;
  // The 2,500 addresses are all different, so merging duplicates cannot shorten the list. With i0
  // to i2499 in the sheet and the first 2,000 kept, the last one must be i1999.
  for (int i = 0; i < 2500; ++i) css += "a{x:url(/i" + std::to_string(i) + ".png)}\n";
  List refs = css_refs(kBase, css);
  ASSERT_EQ(refs.size(), 2000u);
  EXPECT_EQ(refs.front(), "https://example.com/i0.png");
  EXPECT_EQ(refs.back(), "https://example.com/i1999.png");
}

TEST(CssRefs, OnlyTheFirstThreeMillionBytesAreRead) {
  std::string css = "a{x:url(/first.png)}";
  // The first rule is 20 bytes, so 2,999,975 spaces bring the sheet to 2,999,995. The limit then
  // falls just after the five bytes "url(/" of the next piece. Neither that cut reference nor the
  // rule after it may be listed, and changing the text that follows means changing the 5.
  css += std::string(3000000 - css.size() - 5, ' ');
  css += "url(/cut.png) b{x:url(/after.png)}";
  EXPECT_EQ(css_refs(kBase, css), List{"https://example.com/first.png"});
}

// n blocks opened, a url() inside the innermost, the blocks closed.
std::string nested(std::size_t n, const std::string& inner) {
  return std::string(n, '{') + inner + std::string(n, '}');
}

TEST(CssRefs, BlocksAreReadToTheirBoundedDepth) {
  struct Depth {
    const char* why;
    std::string css;
    List expected;
    // Whether the reader must report that it met blocks beyond the bound. It is separate from the
    // addresses, because a sheet can be too deep in one part and still yield references from
    // another.
    bool too_deep;
  };
  const std::string deep = "x:url(/deep.png)";
  // The limit is tested from both sides, with kMaxNesting blocks and with one more. In the at-rule
  // row, kMaxNesting - 1 braces plus the blocks of @media and of a{ make kMaxNesting + 1, one too
  // many. In the row with a rule after the deep part, the 200,000 closing braces must all be
  // matched before b{ counts as a top-level rule.
  const Depth cases[] = {
      {"at the bound, the value is read",
       nested(kMaxNesting, deep),
       {"https://example.com/deep.png"},
       false},
      {"one past it, it is not", nested(kMaxNesting + 1, deep), {}, true},
      {"nested at-rules count as blocks",
       nested(kMaxNesting - 1, "@media print{a{" + deep + "}}"),
       {},
       true},
      {"the rules after a deep part are read",
       nested(200000, deep) + "b{x:url(/after.png)}",
       {"https://example.com/after.png"},
       true},
      {"unclosed to the end of the sheet", std::string(300000, '{') + deep, {}, true},
      {"an unclosed ( holds the rest of the sheet in its prelude",
       std::string(200000, '(') + "{" + deep + "}",
       {},
       false},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so the row passes only if css_refs writes the
    // flag, for false as well as for true.
    bool too_deep = !c.too_deep;
    EXPECT_EQ(css_refs(kBase, c.css, &too_deep), c.expected) << c.why;
    EXPECT_EQ(too_deep, c.too_deep) << c.why;
    // style_fetches has to report the same depth result for the same sheet as css_refs does.
    EXPECT_EQ(style_fetches(c.css).too_deep, c.too_deep) << c.why;
  }
}

TEST(CssRefs, ManyMatchesInALargeSheet) {
  // Each rule is 28 bytes, so the loop stops after 89,286 of them, at 2,500,008 bytes. That is
  // below the three million bytes that are read, so every rule takes part, and all of them must
  // merge into one address.
  std::string css;
  while (css.size() < 2500000) css += "a{background:url(/same.png)}";
  EXPECT_EQ(css_refs(kBase, css), List{"https://example.com/same.png"});
}

}  // namespace
}  // namespace zelto::crawl
