// The CSS tokenizer against the tokenization grammar: comments, strings,
// escapes, url() in its three forms, numbers and the tokens that hide a
// rule's words from a reader that only searches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crawl/crawler/html/css_tokens.h"

namespace zelto::crawl {
namespace {

// The tokens of text, each as kind letters and its value: "i:a" for the
// ident a, "w" for white space.
std::string shown(const std::string& text) {
  CssTokenizer t(text);
  std::string out;
  // The End token is consumed by the loop's condition and never printed, so an empty text, or one
  // that is only a comment, gives an empty string.
  for (CssToken tok = t.next(); tok.kind != CssKind::End; tok = t.next()) {
    // Indexed by the numeric value of CssKind, so the order here must follow the enum's. A kind
    // added or moved there needs the same change here, or the tokens after it print under wrong
    // names. End has no entry, since the loop stops before it.
    static const char* const kNames[] = {"i", "f", "@", "#",   "s", "bs",   "u",   "bu",
                                         "d", "n", "%", "dim", "w", "<!--", "-->", ":",
                                         ";", ",", "[", "]",   "(", ")",    "{",   "}"};
    out += out.empty() ? "" : " ";
    out += kNames[static_cast<int>(tok.kind)];
    // A token without a value prints as its kind alone, which is why a cut string shows as "bs".
    // The unit follows a slash: 2em is dim:2/em, and 1e is dim:1/e because an e with no digits
    // after it is no exponent.
    if (!tok.value.empty()) out += ":" + tok.value;
    if (!tok.unit.empty()) out += "/" + tok.unit;
  }
  return out;
}

struct Case {
  const char* why;
  std::string css;
  std::string tokens;
};

TEST(CssTokens, Grammar) {
  // Two rows depend on how C++ reads literals. The NUL row passes the length 3, since without it
  // the string would end at the zero byte and hold only "x". The U+FFFD row splits its literal
  // before the final "a", which would otherwise be taken as another digit of the \xBD escape. In
  // the strings row, the space after \41 ends the escape and is swallowed, giving "Ax".
  const Case cases[] = {
      {"a comment is no token, an unclosed one runs to the end", "a/* @import 'x' */b/* c",
       "i:a i:b"},
      {"comments do not nest, and one inside a string is text", "/* /* */x '/*y*/'",
       "i:x w s:/*y*/"},
      {"a rule: ident, colon, white space, braces", "p{color: red}", "i:p { i:color : w i:red }"},
      {"strings of either quote, escapes decoded, an escaped newline joined",
       "'a\\'b' \"c\\\nd\" '\\41 x'", "s:a'b w s:cd w s:Ax"},
      {"a newline cuts a string: a bad string, then the newline", "'abc\ndef'", "bs w i:def s"},
      {"an unquoted url() is one token, white space inside it trimmed", "url( a.png ) URL(b)",
       "u:a.png w u:b"},
      {"a quoted url() is a function and a string", "url( 'a.png' ) url(\"b\")",
       "f:url w s:a.png w ) w f:url s:b )"},
      {"a quote, a parenthesis or inner white space in an unquoted url() breaks it",
       "url(a b) url(a'b) url(a(b) x", "bu w bu w bu w i:x"},
      {"an escaped parenthesis stays in the address; a broken url() ends at its real one",
       "url(a\\)b) url(a b\\) c) z", "u:a)b w bu w i:z"},
      {"at-keywords, any case, with escapes", "@import @IMPORT @\\69mport @ x",
       "@:import w @:IMPORT w @:import w d:@ w i:x"},
      {"hashes, and a bare #", "#main #1a # x", "#:main w #:1a w d:# w i:x"},
      {"numbers, percentages and dimensions", "12 +1.5 -.5e3 50% 2em 1e 3--x",
       "n:12 w n:+1.5 w n:-.5e3 w %:50 w dim:2/em w dim:1/e w dim:3/--x"},
      {"a hyphen: a number, a name, the CDC mark or a delim", "-2 -x --y --> - ",
       "n:-2 w i:-x w i:--y w --> w d:- w"},
      {"the HTML comment marks", "<!-- p{} --> <", "<!-- w i:p { } w --> w d:<"},
      {"functions and punctuation", "rgb(1,2)[a]:;", "f:rgb n:1 , n:2 ) [ i:a ] : ;"},
      {"CR LF (as one), CR and form feed are newlines that cut a string", "'a\r\n'b\r'c\f",
       "bs w bs w bs w"},
      {"NUL is U+FFFD", std::string("x\0y", 3), "i:x\xEF\xBF\xBDy"},
      {"names keep characters beyond ASCII whole", "caf\xC3\xA9 @m\xC3\xBC",
       "i:caf\xC3\xA9 w @:m\xC3\xBC"},
      {"a hex escape out of range or zero is U+FFFD", "\\110000 \\0 a",
       "i:\xEF\xBF\xBD\xEF\xBF\xBD"
       "a"},
      {"a backslash before a newline is a delim", "\\\nx", "d:\\ w i:x"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.css), c.tokens) << c.why;
}

TEST(CssTokens, EndStaysEnd) {
  // A reader may call next() again after the end, for instance when an inner loop has already met
  // it, so End must repeat and not be given just once.
  CssTokenizer t("a");
  EXPECT_EQ(t.next().kind, CssKind::Ident);
  EXPECT_EQ(t.next().kind, CssKind::End);
  EXPECT_EQ(t.next().kind, CssKind::End);
}

}  // namespace
}  // namespace zelto::crawl
