// A CSS tokenizer as browsers read style sheets (CSS Syntax Level 3,
// "Tokenization"): comments are dropped, escapes are decoded, and url(),
// strings and at-keywords come out as the tokens the browser's parser sees,
// so nothing inside a comment or a string is ever read as a rule.
//
// It pulls one token at a time over a copy of the text with the newlines
// and NUL characters normalised, so a large style sheet costs one copy and
// no token list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelto::crawl {

enum class CssKind {
  Ident,       // value: the name
  Function,    // value: the name, without "("
  AtKeyword,   // value: the name, without "@"
  Hash,        // value: the name, without "#"
  String,      // value: the text between the quotes, unescaped
  BadString,   // a string cut by a newline
  Url,         // value: the address of an unquoted url(...)
  BadUrl,      // an unquoted url(...) the browser drops
  Delim,       // value: the one character
  Number,      // value: the number as written
  Percentage,  // value: the number as written, without "%"
  Dimension,   // value: the number as written; unit: the unit
  Whitespace,
  Cdo,  // <!--
  Cdc,  // -->
  Colon,
  Semicolon,
  Comma,
  OpenSquare,
  CloseSquare,
  OpenParen,
  CloseParen,
  OpenCurly,
  CloseCurly,
  End,  // no more tokens
};

struct CssToken {
  CssKind kind = CssKind::End;
  std::string value;
  std::string unit;
};

class CssTokenizer {
 public:
  explicit CssTokenizer(std::string_view text);

  // The next token; End once the text is used up, and End again after.
  CssToken next();

 private:
  // The byte ahead of the reading place, or -1 past the end.
  int peek(std::size_t ahead = 0) const;
  void skip_comments();
  bool valid_escape(std::size_t ahead) const;
  bool starts_ident(std::size_t ahead) const;
  bool starts_number(std::size_t ahead) const;
  void append_escaped(std::string& out);
  std::string ident_sequence();
  std::string number_text();
  CssToken numeric();
  CssToken ident_like();
  CssToken string_token(char ending);
  CssToken url_token();
  void bad_url_remnants();

  std::string text_;
  std::size_t at_ = 0;
};

// True when a and b are the same word in ASCII letters of any case.
bool css_name_is(std::string_view a, std::string_view b);

}  // namespace zelto::crawl
