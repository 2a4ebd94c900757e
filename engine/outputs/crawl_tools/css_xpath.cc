// CSS selectors turned into XPath 1.0, so one engine (libxml2's) runs both.
//
// The forms follow cssselect's HTML translator, so the two select the same
// elements: element and attribute names are matched in lower case (an HTML
// parser lower-cases them), values as written.
//
//   h2                 descendant-or-self::h2
//   .price             descendant-or-self::*[@class and contains(concat(' ',
//                        normalize-space(@class), ' '), ' price ')]
//   meta[property="og:image"]
//                      descendant-or-self::meta[@property = 'og:image']
//   ul > li a          descendant-or-self::ul/li/descendant-or-self::*/a
//
// Not supported (a sentence says so): namespaces (|), pseudo-elements (::),
// :contains(), :hover and the other pseudo-classes of a live page.
#include <cctype>
#include <optional>

#include "core/errors.h"
#include "crawl_tools.h"

namespace zelto::crawltools {

namespace {

// Cursor over one selector's text. The parsing functions below share one Reader by reference, and
// each leaves it just past what it read, so the order of their calls is the grammar. Nothing
// rewinds; a wrong character ends the whole parse through fail().
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  bool done() const { return at_ >= s_.size(); }
  char peek(std::size_t ahead = 0) const {
    // Past the end this gives '\0' instead of reading out of range, so callers may compare peek()
    // without asking done() first.
    return at_ + ahead < s_.size() ? s_[at_ + ahead] : '\0';
  }
  void skip_blanks() {
    while (!done() && std::isspace(static_cast<unsigned char>(peek()))) ++at_;
  }
  bool eat(char c) {
    if (peek() != c) return false;
    ++at_;
    return true;
  }
  // Quotes the whole text of this Reader. The reader made for a :not() argument therefore quotes
  // just that argument, while a failure raised on the outer reader quotes the full selector.
  [[noreturn]] void fail(const std::string& why) const {
    throw Error("The CSS selector \"" + std::string(s_) + "\" cannot be used: " + why +
                ". Check it, or write it as XPath.");
  }

  // Bytes from 0x80 up count as letters, so a UTF-8 name is taken whole, byte by byte. The
  // backslash counts because an escape may open a name.
  static bool name_start(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '-' ||
           static_cast<unsigned char>(c) >= 0x80 || c == '\\';
  }
  // A digit may continue a name but not start one: h2 is read whole, while #1a fails unless its 1
  // is escaped.
  static bool name_char(char c) {
    return name_start(c) || std::isdigit(static_cast<unsigned char>(c));
  }

  // An identifier with its escapes read ("\31 a" is "1a", "\:" is ":").
  std::string ident() {
    if (!name_start(peek())) fail("a name was expected at character " + std::to_string(at_ + 1));
    std::string out;
    while (!done() && name_char(peek())) {
      if (peek() == '\\') {
        ++at_;
        out += escape();
      } else {
        out += s_[at_++];
      }
    }
    return out;
  }

  // Expects the cursor on the opening quote, which it consumes unchecked. The other kind of quote
  // inside is plain text, and escapes are decoded as in ident().
  std::string quoted() {
    char quote = s_[at_++];
    std::string out;
    while (!done() && peek() != quote) {
      if (peek() == '\\') {
        ++at_;
        out += escape();
      } else {
        out += s_[at_++];
      }
    }
    if (!eat(quote)) fail("a quoted value is not closed");
    return out;
  }

  // Called after the opening bracket was eaten. Returns the raw text before the matching close and
  // steps over that close. Depth counting lets ":not(:nth-child(2))" yield ":nth-child(2)" instead
  // of stopping at the first bracket.
  std::string until(char close) {
    std::size_t start = at_;
    int depth = 0;
    while (!done() && (peek() != close || depth > 0)) {
      if (peek() == '(') ++depth;
      if (peek() == ')') --depth;
      ++at_;
    }
    if (done()) fail("a bracket is not closed");
    std::string out(s_.substr(start, at_ - start));
    ++at_;
    return out;
  }

 private:
  std::string escape() {
    if (done()) fail("the selector ends in a backslash");
    std::size_t start = at_;
    while (at_ - start < 6 && std::isxdigit(static_cast<unsigned char>(peek()))) ++at_;
    // Without hex digits the next character stands for itself, which is how \: gives a colon.
    if (at_ == start) return std::string(1, s_[at_++]);
    // Six hex digits at most were taken, so the value cannot overflow.
    unsigned long code = std::stoul(std::string(s_.substr(start, at_ - start)), nullptr, 16);
    // One blank after the digits belongs to the escape. Left in place, it would end the name and
    // be read as a descendant combinator.
    if (std::isspace(static_cast<unsigned char>(peek()))) ++at_;
    std::string out;
    if (code == 0 || code > 0x10FFFF) code = 0xFFFD;
    // Encodes the code point as UTF-8 by hand: \20AC becomes the three bytes E2 82 AC.
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
  }

  // A view, not a copy: the text must outlive the Reader.
  std::string_view s_;
  std::size_t at_ = 0;
};

// Applied to element, attribute and pseudo-class names, never to ids, classes or attribute values,
// which keep their case. The cast to unsigned char matters because tolower is undefined for
// negative values.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// An XPath string literal of any text (concat() when it holds both quotes).
std::string literal(const std::string& v) {
  if (v.find('\'') == std::string::npos) return "'" + v + "'";
  if (v.find('"') == std::string::npos) return "\"" + v + "\"";
  std::string out = "concat(";
  std::size_t start = 0;
  // Runs one step past the end so that the last piece is flushed too. For a'b"c the result is
  // concat('a', "'", 'b"c'). A size above 7, the length of "concat(", means a piece is already
  // there and a comma is due.
  for (std::size_t i = 0; i <= v.size(); ++i) {
    if (i == v.size() || v[i] == '\'') {
      if (i > start) out += (out.size() > 7 ? ", " : "") + ("'" + v.substr(start, i - start) + "'");
      if (i < v.size()) out += std::string(out.size() > 7 ? ", " : "") + "\"'\"";
      start = i + 1;
    }
  }
  return out + ")";
}

// Tests for a whole word in a blank-separated list. Padding both sides with blanks lets "price"
// match class="big price" but not class="price-old".
std::string word_test(const std::string& attr, const std::string& word) {
  return "@" + attr + " and contains(concat(' ', normalize-space(@" + attr + "), ' '), " +
         literal(" " + word + " ") + ")";
}

// Reads the an+b argument into (a, b): "2n + 1" gives (2, 1), "-n+3" gives (-1, 3) and "4" gives
// (0, 4). An empty argument, or a number that stol rejects, gives nullopt, which the caller turns
// into a sentence.
std::optional<std::pair<long, long>> nth_of(std::string arg) {
  std::string s;
  for (char c : lower(arg))
    if (!std::isspace(static_cast<unsigned char>(c))) s += c;
  if (s == "odd") return std::pair{2L, 1L};
  // Must come before the search for 'n', since "even" holds one.
  if (s == "even") return std::pair{2L, 0L};
  std::size_t n = s.find('n');
  try {
    if (n == std::string::npos) return std::pair{0L, std::stol(s)};
    std::string a = s.substr(0, n), b = s.substr(n + 1);
    long av = a.empty() || a == "+" ? 1 : a == "-" ? -1 : std::stol(a);
    long bv = b.empty() ? 0 : std::stol(b);
    return std::pair{av, bv};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Builds the test for position a*n+b with n from 0 up, where `siblings` is the axis whose count is
// the position minus one. For a = 0 and b = 3 it is count(...) = 2; a position below 1 becomes
// "0", which matches nothing.
std::string nth_test(long a, long b, const std::string& siblings) {
  if (a == 0) return b < 1 ? "0" : "count(" + siblings + ") = " + std::to_string(b - 1);
  const std::string pos = "(count(" + siblings + ") + 1)";
  // The offset from b must be a multiple of a, and their quotient not negative. For -n+3, position
  // 1 gives -2 div -1 = 2 and passes; position 4 gives 1 div -1 = -1 and fails.
  const std::string off = "(" + pos + " - " + std::to_string(b) + ")";
  return "(" + off + " mod " + std::to_string(a) + " = 0) and (" + off + " div " +
         std::to_string(a) + " >= 0)";
}

// One selector part without combinators. An element must pass all tests; "*" means no element name
// was given, and several callers compare against it.
struct Compound {
  std::string element = "*";
  std::vector<std::string> tests;
};

std::optional<Compound> read_compound(Reader& r);

// Called after the colon was eaten; adds one test to c or fails. The element name must already be
// in c, because the of-type forms build it into their axis.
void read_pseudo(Reader& r, Compound& c) {
  std::string name = lower(r.ident());
  if (r.eat('(')) {
    std::string arg = r.until(')');
    if (name == "not") {
      Reader inner_reader(arg);
      inner_reader.skip_blanks();
      auto inner = read_compound(inner_reader);
      inner_reader.skip_blanks();
      // Anything left over, such as a combinator or a comma, is refused here, and so is an empty
      // argument.
      if (!inner || !inner_reader.done()) r.fail(":not() takes one simple selector");
      std::string test = inner->element == "*" ? "" : "name() = " + literal(inner->element);
      for (const std::string& t : inner->tests) test += (test.empty() ? "(" : " and (") + t + ")";
      // An empty test comes from :not(*), which excludes every element, hence "0". For :not(p.x)
      // the test is the name() comparison joined by "and" with the class test.
      c.tests.push_back(test.empty() ? "0" : "not(" + test + ")");
      return;
    }
    auto nth = nth_of(arg);
    if (!nth) r.fail("\"" + arg + "\" is not a position such as 2n+1");
    auto [a, b] = *nth;
    if (name == "nth-child") return c.tests.push_back(nth_test(a, b, "preceding-sibling::*"));
    if (name == "nth-last-child") return c.tests.push_back(nth_test(a, b, "following-sibling::*"));
    if (name == "nth-of-type" || name == "nth-last-of-type") {
      if (c.element == "*") r.fail(":" + name + "() needs an element name");
      const std::string axis =
          name == "nth-of-type" ? "preceding-sibling::" : "following-sibling::";
      // Counts just siblings of the same name: p:nth-of-type(2) becomes
      // count(preceding-sibling::p) = 1.
      return c.tests.push_back(nth_test(a, b, axis + c.element));
    }
    r.fail("the pseudo-class :" + name + "() is not supported");
  }
  if (name == "first-child") return c.tests.push_back("count(preceding-sibling::*) = 0");
  if (name == "last-child") return c.tests.push_back("count(following-sibling::*) = 0");
  if (name == "only-child")
    return c.tests.push_back("count(preceding-sibling::*) = 0 and count(following-sibling::*) = 0");
  if (name == "first-of-type" || name == "last-of-type" || name == "only-of-type") {
    if (c.element == "*") r.fail(":" + name + " needs an element name");
    std::string before = "count(preceding-sibling::" + c.element + ") = 0";
    std::string after = "count(following-sibling::" + c.element + ") = 0";
    return c.tests.push_back(name == "first-of-type"  ? before
                             : name == "last-of-type" ? after
                                                      : before + " and " + after);
  }
  // string-length() without an argument measures the element's own text, so even a single blank
  // keeps an element from being empty.
  if (name == "empty") return c.tests.push_back("not(*) and not(string-length())");
  if (name == "root") return c.tests.push_back("not(parent::*)");
  r.fail("the pseudo-class :" + name + " is not supported");
}

// Called after [ was eaten, and consumes the closing ]. Adds exactly one test to c.
void read_attribute(Reader& r, Compound& c) {
  r.skip_blanks();
  std::string attr = lower(r.ident());
  // A bar directly followed by = is the |= operator, so just the other bars are refused.
  if (r.peek() == '|' && r.peek(1) != '=') r.fail("namespaces are not supported");
  r.skip_blanks();
  if (r.eat(']')) return c.tests.push_back("@" + attr);
  std::string op;
  // Takes whatever character stands before = as the operator; an unknown one is refused at the end
  // of the method.
  if (r.peek() != '=') op += r.peek(), r.eat(r.peek());
  if (!r.eat('=')) r.fail("an attribute test needs =, ~=, |=, ^=, $= or *=");
  r.skip_blanks();
  // An unquoted value follows the rules of a name, so one that starts with a digit needs quotes.
  std::string value = r.peek() == '"' || r.peek() == '\'' ? r.quoted() : r.ident();
  r.skip_blanks();
  if (r.peek() == 'i' || r.peek() == 'I' || r.peek() == 's' || r.peek() == 'S')
    r.fail("attribute flags (i, s) are not supported");
  if (!r.eat(']')) r.fail("an attribute test is not closed with ]");
  const std::string a = "@" + attr, v = literal(value);
  if (op.empty()) return c.tests.push_back(a + " = " + v);
  if (op == "~")
    return c.tests.push_back(
        value.empty() || value.find(' ') != std::string::npos ? "0" : word_test(attr, value));
  // Matches the value itself or the value followed by a hyphen: lang|="en" takes en and en-US but
  // not english.
  if (op == "|")
    return c.tests.push_back(a + " and (" + a + " = " + v + " or starts-with(" + a + ", " +
                             literal(value + "-") + "))");
  // Has to precede the three substring operators: starts-with() and contains() are true for an
  // empty string, and value.size() - 1 below would wrap around.
  if (value.empty()) return c.tests.push_back("0");
  if (op == "^") return c.tests.push_back(a + " and starts-with(" + a + ", " + v + ")");
  // XPath 1.0 has no ends-with(), so the tail is cut out and compared. For "pdf" on "a.pdf" the
  // start is 5 - 2 = 3, counted from 1, which gives "pdf".
  if (op == "$")
    return c.tests.push_back(a + " and substring(" + a + ", string-length(" + a + ")-" +
                             std::to_string(value.size() - 1) + ") = " + v);
  if (op == "*") return c.tests.push_back(a + " and contains(" + a + ", " + v + ")");
  r.fail("\"" + op + "=\" is not an attribute test");
}

// Reads an optional element name and the tests attached to it. nullopt means nothing was found and
// the cursor has not moved; each caller words its own error.
std::optional<Compound> read_compound(Reader& r) {
  Compound c;
  bool any = false;
  if (r.eat('*')) {
    any = true;
  } else if (Reader::name_start(r.peek()) && r.peek() != '-') {
    c.element = lower(r.ident());
    any = true;
  }
  if (r.peek() == '|') r.fail("namespaces are not supported");
  // Blanks are deliberately not skipped between parts: "a .b" must stop after a, so that
  // translate_one() sees the blank as a combinator.
  for (;;) {
    if (r.eat('#')) {
      c.tests.push_back("@id = " + literal(r.ident()));
    } else if (r.eat('.')) {
      c.tests.push_back(word_test("class", r.ident()));
    } else if (r.eat('[')) {
      read_attribute(r, c);
    } else if (r.peek() == ':' && r.peek(1) == ':') {
      r.fail("pseudo-elements such as ::before select no element of the stored HTML");
    } else if (r.eat(':')) {
      read_pseudo(r, c);
    } else {
      break;
    }
    any = true;
  }
  if (!any) return std::nullopt;
  return c;
}

// Writes the part as an XPath step without an axis, which the caller puts in front; with none,
// XPath uses child.
std::string step_of(const Compound& c) {
  std::string out = c.element;
  if (c.tests.empty()) return out;
  // A lone "0" becomes [0], a position no node has; among several tests it is a false operand of
  // "and". Either way nothing matches.
  if (c.tests.size() == 1) return out + "[" + c.tests[0] + "]";
  out += "[";
  for (std::size_t i = 0; i < c.tests.size(); ++i) out += (i ? " and (" : "(") + c.tests[i] + ")";
  return out + "]";
}

// Translates one selector of a list and stops at a comma or the end, leaving the comma for
// translate_list().
std::string translate_one(Reader& r) {
  r.skip_blanks();
  auto first = read_compound(r);
  if (!first) r.fail("it does not start with an element, class, id or attribute");
  std::string path = "descendant-or-self::" + step_of(*first);
  for (;;) {
    // Noted before the blanks are skipped, because a blank is a combinator only when no >, + or ~
    // follows: "ul > li" is a child step, "ul li" a descendant step.
    bool blank = !r.done() && std::isspace(static_cast<unsigned char>(r.peek()));
    r.skip_blanks();
    if (r.done() || r.peek() == ',') return path;
    char comb = ' ';
    if (r.peek() == '>' || r.peek() == '+' || r.peek() == '~') {
      comb = r.peek();
      r.eat(comb);
      r.skip_blanks();
    } else if (!blank) {
      r.fail("\"" + std::string(1, r.peek()) + "\" is not understood there");
    }
    auto next = read_compound(r);
    if (!next) r.fail("a combinator has nothing after it");
    if (comb == ' ') {
      // The extra step includes the element itself, and the next step goes to its children, so
      // together they reach descendants at any depth but never the element itself.
      path += "/descendant-or-self::*/" + step_of(*next);
    } else if (comb == '>') {
      path += "/" + step_of(*next);
    } else if (comb == '~') {
      path += "/following-sibling::" + step_of(*next);
    } else {
      // The name has to be a test, not the step's element. h2 + p becomes
      // following-sibling::*[(position() = 1) and (name() = 'p')]; following-sibling::p[1] would
      // also accept a p that comes after a div.
      Compound adj;
      adj.tests.push_back("position() = 1");
      if (next->element != "*") adj.tests.push_back("name() = " + literal(next->element));
      for (const std::string& t : next->tests) adj.tests.push_back(t);
      path += "/following-sibling::" + step_of(adj);
    }
  }
}

// Joins the selectors with the XPath union, so an element that several of them match is selected
// once. An empty entry, as in "a,", fails inside translate_one().
std::string translate_list(std::string_view selector) {
  Reader r(selector);
  std::string out;
  do {
    if (!out.empty()) out += " | ";
    out += translate_one(r);
    r.skip_blanks();
  } while (r.eat(','));
  if (!r.done()) r.fail("\"" + std::string(1, r.peek()) + "\" is not understood there");
  return out;
}

}  // namespace

std::string css_to_xpath(std::string_view selector) {
  std::string_view s = selector;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  // Checked after trimming, so a selector of blanks alone gets this sentence too.
  if (s.empty()) throw Error("The CSS selector is empty; type one, such as h2 or .price.");
  return translate_list(s);
}

}  // namespace zelto::crawltools
