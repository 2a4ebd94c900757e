// Stylesheet references: url() values first, then imports, resolved,
// normalised and listed once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crawl/crawler/html/css_refs.h"

namespace zelto::crawl {
namespace {

using List = std::vector<std::string>;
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
      {"white space inside quotes, or mismatched quotes, give none",
       "a{x:url('a b.png')} b{x:url('c.png\")}",
       {}},
      {"imports: unquoted url found once by url(), quoted url found by both, plain string last",
       "@import 'last.css'; @import url(x.css); @import url('y.css'); a{x:url(z.png)}",
       {"https://example.com/css/x.css", "https://example.com/css/y.css",
        "https://example.com/css/z.png", "https://example.com/css/last.css"}},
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
  for (const auto& c : cases) EXPECT_EQ(css_refs(kBase, c.css), c.expected) << c.why;
}

TEST(CssRefs, AtMost2000Addresses) {
  std::string css;
  for (int i = 0; i < 2500; ++i) css += "a{x:url(/i" + std::to_string(i) + ".png)}\n";
  List refs = css_refs(kBase, css);
  ASSERT_EQ(refs.size(), 2000u);
  EXPECT_EQ(refs.front(), "https://example.com/i0.png");
  EXPECT_EQ(refs.back(), "https://example.com/i1999.png");
}

TEST(CssRefs, OnlyTheFirstThreeMillionBytesAreRead) {
  std::string css = "a{x:url(/first.png)}";
  css += std::string(3000000 - css.size() - 5, ' ');
  css += "url(/cut.png) b{x:url(/after.png)}";
  EXPECT_EQ(css_refs(kBase, css), List{"https://example.com/first.png"});
}

TEST(CssRefs, ManyMatchesInALargeSheet) {
  std::string css;
  while (css.size() < 2500000) css += "a{background:url(/same.png)}";
  EXPECT_EQ(css_refs(kBase, css), List{"https://example.com/same.png"});
}

}  // namespace
}  // namespace zelto::crawl
