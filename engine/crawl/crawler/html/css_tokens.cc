// CSS tokenizer. Works on UTF-8 bytes: every byte of a character beyond
// ASCII is a name character, as every such code point is, so names and
// strings keep their characters whole without decoding them.
#include "html/css_tokens.h"

namespace zelto::crawl {
namespace {

constexpr int kEnd = -1;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr std::size_t kMaxHexDigits = 6;

// The text with CR LF, CR and form feed read as LF and NUL as U+FFFD, as
// the browser reads it before tokenizing.
std::string preprocessed(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '\r') {
      out += '\n';
      if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
    } else if (c == '\f') {
      out += '\n';
    } else if (c == '\0') {
      out += "\xEF\xBF\xBD";
    } else {
      out += c;
    }
  }
  return out;
}

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
bool is_hex(int c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hex_value(int c) {
  if (is_digit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}
bool is_newline(int c) {
  return c == '\n';
}
bool is_space(int c) {
  return c == '\n' || c == '\t' || c == ' ';
}
bool is_letter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_name_start(int c) {
  return is_letter(c) || c >= 0x80 || c == '_';
}
bool is_name(int c) {
  return is_name_start(c) || is_digit(c) || c == '-';
}
bool is_non_printable(int c) {
  return (c >= 0 && c <= 0x08) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

CssToken simple(CssKind kind) {
  return CssToken{kind, {}, {}};
}

CssToken delim(char c) {
  return CssToken{CssKind::Delim, std::string(1, c), {}};
}

}  // namespace

bool css_name_is(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x | 0x20);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y | 0x20);
    if (x != y) return false;
  }
  return true;
}

CssTokenizer::CssTokenizer(std::string_view text) : text_(preprocessed(text)) {}

int CssTokenizer::peek(std::size_t ahead) const {
  std::size_t i = at_ + ahead;
  return i < text_.size() ? static_cast<unsigned char>(text_[i]) : kEnd;
}

void CssTokenizer::skip_comments() {
  while (peek() == '/' && peek(1) == '*') {
    std::size_t close = text_.find("*/", at_ + 2);
    at_ = close == std::string::npos ? text_.size() : close + 2;
  }
}

// Whether the two bytes from ahead begin an escape: a backslash not
// followed by a newline (one at the very end stands for U+FFFD).
bool CssTokenizer::valid_escape(std::size_t ahead) const {
  return peek(ahead) == '\\' && !is_newline(peek(ahead + 1));
}

bool CssTokenizer::starts_ident(std::size_t ahead) const {
  int c = peek(ahead);
  if (c == '-') {
    int d = peek(ahead + 1);
    return is_name_start(d) || d == '-' || valid_escape(ahead + 1);
  }
  if (is_name_start(c)) return true;
  return c == '\\' && valid_escape(ahead);
}

bool CssTokenizer::starts_number(std::size_t ahead) const {
  int c = peek(ahead);
  if (c == '+' || c == '-') {
    int d = peek(ahead + 1);
    return is_digit(d) || (d == '.' && is_digit(peek(ahead + 2)));
  }
  if (c == '.') return is_digit(peek(ahead + 1));
  return is_digit(c);
}

// After a backslash that begins an escape: the character it stands for.
void CssTokenizer::append_escaped(std::string& out) {
  int c = peek();
  if (c == kEnd) {
    append_utf8(out, kReplacement);
    return;
  }
  if (is_hex(c)) {
    char32_t cp = 0;
    for (std::size_t n = 0; n < kMaxHexDigits && is_hex(peek()); ++n) {
      cp = cp * 16 + static_cast<char32_t>(hex_value(peek()));
      ++at_;
    }
    if (is_space(peek())) ++at_;
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > kMaxCodePoint) cp = kReplacement;
    append_utf8(out, cp);
    return;
  }
  // Any other character stands for itself, all of its bytes.
  out += static_cast<char>(c);
  ++at_;
  while (peek() >= 0x80 && peek() < 0xC0) out += static_cast<char>(text_[at_++]);
}

std::string CssTokenizer::ident_sequence() {
  std::string out;
  for (;;) {
    int c = peek();
    if (is_name(c)) {
      out += static_cast<char>(c);
      ++at_;
    } else if (valid_escape(0)) {
      ++at_;
      append_escaped(out);
    } else {
      return out;
    }
  }
}

std::string CssTokenizer::number_text() {
  std::size_t start = at_;
  if (peek() == '+' || peek() == '-') ++at_;
  while (is_digit(peek())) ++at_;
  if (peek() == '.' && is_digit(peek(1))) {
    at_ += 2;
    while (is_digit(peek())) ++at_;
  }
  if ((peek() == 'e' || peek() == 'E') &&
      (is_digit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && is_digit(peek(2))))) {
    at_ += 2;
    while (is_digit(peek())) ++at_;
  }
  return text_.substr(start, at_ - start);
}

CssToken CssTokenizer::numeric() {
  CssToken t{CssKind::Number, number_text(), {}};
  if (starts_ident(0)) {
    t.kind = CssKind::Dimension;
    t.unit = ident_sequence();
  } else if (peek() == '%') {
    ++at_;
    t.kind = CssKind::Percentage;
  }
  return t;
}

CssToken CssTokenizer::ident_like() {
  std::string name = ident_sequence();
  if (peek() != '(') return CssToken{CssKind::Ident, std::move(name), {}};
  ++at_;
  if (!css_name_is(name, "url")) return CssToken{CssKind::Function, std::move(name), {}};
  // url( followed by a quote, after white space, is a function whose
  // argument is a string; otherwise the address runs unquoted to ")".
  while (is_space(peek()) && is_space(peek(1))) ++at_;
  int c = peek(), d = peek(1);
  if (c == '"' || c == '\'' || (is_space(c) && (d == '"' || d == '\''))) {
    return CssToken{CssKind::Function, std::move(name), {}};
  }
  return url_token();
}

CssToken CssTokenizer::string_token(char ending) {
  CssToken t{CssKind::String, {}, {}};
  for (;;) {
    int c = peek();
    if (c == kEnd) return t;
    if (c == ending) {
      ++at_;
      return t;
    }
    if (is_newline(c)) return simple(CssKind::BadString);  // the newline is read again
    ++at_;
    if (c == '\\') {
      if (peek() == kEnd) continue;
      if (is_newline(peek())) {
        ++at_;
        continue;
      }
      append_escaped(t.value);
      continue;
    }
    t.value += static_cast<char>(c);
  }
}

CssToken CssTokenizer::url_token() {
  CssToken t{CssKind::Url, {}, {}};
  while (is_space(peek())) ++at_;
  for (;;) {
    int c = peek();
    if (c == kEnd) return t;
    if (c == ')') {
      ++at_;
      return t;
    }
    if (is_space(c)) {
      while (is_space(peek())) ++at_;
      if (peek() == ')' || peek() == kEnd) {
        if (peek() == ')') ++at_;
        return t;
      }
      bad_url_remnants();
      return simple(CssKind::BadUrl);
    }
    if (c == '"' || c == '\'' || c == '(' || is_non_printable(c)) {
      bad_url_remnants();
      return simple(CssKind::BadUrl);
    }
    if (c == '\\') {
      if (!valid_escape(0)) {
        bad_url_remnants();
        return simple(CssKind::BadUrl);
      }
      ++at_;
      append_escaped(t.value);
      continue;
    }
    t.value += static_cast<char>(c);
    ++at_;
  }
}

// The rest of a broken url(...), up to its ")" (an escaped one does not end it).
void CssTokenizer::bad_url_remnants() {
  for (;;) {
    int c = peek();
    if (c == kEnd) return;
    if (c == ')') {
      ++at_;
      return;
    }
    if (valid_escape(0)) {
      ++at_;
      std::string ignored;
      append_escaped(ignored);
    } else {
      ++at_;
    }
  }
}

CssToken CssTokenizer::next() {
  skip_comments();
  int c = peek();
  if (c == kEnd) return simple(CssKind::End);
  if (is_space(c)) {
    while (is_space(peek())) ++at_;
    return simple(CssKind::Whitespace);
  }
  if (c == '"' || c == '\'') {
    ++at_;
    return string_token(static_cast<char>(c));
  }
  if (is_digit(c)) return numeric();
  if (is_name_start(c)) return ident_like();
  switch (c) {
    case '#':
      if (is_name(peek(1)) || valid_escape(1)) {
        ++at_;
        return CssToken{CssKind::Hash, ident_sequence(), {}};
      }
      break;
    case '+':
    case '.':
      if (starts_number(0)) return numeric();
      break;
    case '-':
      if (starts_number(0)) return numeric();
      if (peek(1) == '-' && peek(2) == '>') {
        at_ += 3;
        return simple(CssKind::Cdc);
      }
      if (starts_ident(0)) return ident_like();
      break;
    case '<':
      if (peek(1) == '!' && peek(2) == '-' && peek(3) == '-') {
        at_ += 4;
        return simple(CssKind::Cdo);
      }
      break;
    case '@':
      if (starts_ident(1)) {
        ++at_;
        return CssToken{CssKind::AtKeyword, ident_sequence(), {}};
      }
      break;
    case '\\':
      if (valid_escape(0)) return ident_like();
      break;
    case '(':
      ++at_;
      return simple(CssKind::OpenParen);
    case ')':
      ++at_;
      return simple(CssKind::CloseParen);
    case '[':
      ++at_;
      return simple(CssKind::OpenSquare);
    case ']':
      ++at_;
      return simple(CssKind::CloseSquare);
    case '{':
      ++at_;
      return simple(CssKind::OpenCurly);
    case '}':
      ++at_;
      return simple(CssKind::CloseCurly);
    case ':':
      ++at_;
      return simple(CssKind::Colon);
    case ';':
      ++at_;
      return simple(CssKind::Semicolon);
    case ',':
      ++at_;
      return simple(CssKind::Comma);
    default:
      break;
  }
  ++at_;
  return delim(static_cast<char>(c));
}

}  // namespace zelto::crawl
