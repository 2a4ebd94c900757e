// The strict JSON reader (JSON-LD blocks among others): RFC 8259, or lenient, which
// differs only in taking raw control characters (U+0000 to U+001F) inside
// strings. Objects keep their members in document order; a repeated member
// name keeps its first place and takes the last value, as JSON.parse does.
// Numbers too large for a double read as infinity, as in JSON.parse.
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/json_read_members.h"
#include "core/utf8_scan.h"

namespace zelto {

namespace {

// The deepest nesting value() accepts: this many arrays or objects inside one another are read,
// and one more is refused.
constexpr int kMaxDepth = kJsonMaxDepth;

class Reader {
 public:
  // The reader holds a view of the text, so the text has to stay alive until document() returns.
  Reader(std::string_view text, bool lenient) : s_(text), lenient_(lenient) {}

  Json document() {
    skip_space();
    Json v = value(0);
    skip_space();
    // A text is one value with white space around it, so anything left over is refused: in "1 2"
    // the second number fails here.
    if (i_ < s_.size()) fail("Unexpected text after the JSON value");
    return v;
  }

 private:
  template <typename Refusal = ParseError>
  [[noreturn]] void fail(const std::string& what) const {
    std::size_t line = 1, column = 1;
    for (std::size_t k = 0; k < i_ && k < s_.size(); ++k) {
      if (s_[k] == '\n') {
        ++line;
        column = 1;
      } else if ((static_cast<unsigned char>(s_[k]) & 0xC0) != 0x80) {
        ++column;
      }
    }
    throw Refusal(what + " at line " + std::to_string(line) + ", column " + std::to_string(column) +
                  ".");
  }

  void skip_space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
      ++i_;
  }

  // `depth` counts the arrays and objects around the value. An array or an
  // object is one level more, empty or not, and scalars are none: the rule
  // nesting_past keeps for loads.
  Json value(int depth) {
    if (i_ >= s_.size()) fail("Expecting a value, but the text ends");
    char ch = s_[i_];
    // Tested before object() or array() is entered, which bounds the recursion and so the stack
    // that a text of many "[" can use. The outermost value has depth 0.
    if ((ch == '{' || ch == '[') && depth >= kMaxDepth)
      fail<NestingError>("The JSON nests deeper than " + std::to_string(kMaxDepth) + " levels");
    if (ch == '{') return object(depth);
    if (ch == '[') return array(depth);
    if (ch == '"') return Json(string());
    if (ch == '-' || (ch >= '0' && ch <= '9')) return number();
    // substr shortens itself near the end of the text, so a cut-off word such as "tru" compares
    // unequal instead of reading past the end. Letters after the word are left for the caller:
    // "truex" fails at the x.
    if (s_.substr(i_, 4) == "true") return i_ += 4, Json(true);
    if (s_.substr(i_, 5) == "false") return i_ += 5, Json(false);
    if (s_.substr(i_, 4) == "null") return i_ += 4, Json(nullptr);
    fail("Expecting a value");
  }

  Json object(int depth) {
    Json o = Json::object();
    // The placer works directly on the members inside o, so o has to stay in place while the loop
    // runs.
    MemberPlacer members(o.get_ref<Json::object_t&>());
    ++i_;
    skip_space();
    // The empty object is settled before the loop. Inside the loop a name is required after every
    // comma, so {"a":1,} is refused.
    if (i_ < s_.size() && s_[i_] == '}') return ++i_, o;
    for (;;) {
      skip_space();
      if (i_ >= s_.size() || s_[i_] != '"') fail("Expecting a member name in double quotes");
      std::string name = string();
      skip_space();
      if (i_ >= s_.size() || s_[i_] != ':') fail("Expecting ':' after a member name");
      ++i_;
      skip_space();
      // A repeated name keeps its first place and takes the last value.
      Json v = value(depth + 1);
      // The value is read in full before its member is placed, so the reference place() returns is
      // used at once, before another append could move the members.
      members.place(std::move(name)) = std::move(v);
      skip_space();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == '}') return ++i_, o;
      fail("Expecting ',' or '}' in an object");
    }
  }

  Json array(int depth) {
    Json a = Json::array();
    ++i_;
    skip_space();
    // As with objects, only an empty array may close here. After a comma value() is called again
    // and refuses a "]", so [1,] fails.
    if (i_ < s_.size() && s_[i_] == ']') return ++i_, a;
    for (;;) {
      skip_space();
      a.push_back(value(depth + 1));
      skip_space();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == ']') return ++i_, a;
      fail("Expecting ',' or ']' in an array");
    }
  }

  unsigned hex4() {
    if (i_ + 4 > s_.size()) fail("Expecting four hex digits after \\u");
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      char h = s_[i_ + k];
      v <<= 4;
      if (h >= '0' && h <= '9')
        v |= h - '0';
      else if (h >= 'a' && h <= 'f')
        v |= h - 'a' + 10;
      else if (h >= 'A' && h <= 'F')
        v |= h - 'A' + 10;
      else
        fail("Expecting four hex digits after \\u");
    }
    i_ += 4;
    return v;
  }

  static void put(std::string& out, char32_t cp) { utf8::append(out, cp); }

  // Reads a member name or a string value. The caller has already seen the opening quote at i_; on
  // return i_ is just past the closing one.
  std::string string() {
    std::string out;
    ++i_;  // the opening quote
    for (;;) {
      if (i_ >= s_.size()) fail("Unterminated string");
      unsigned char ch = static_cast<unsigned char>(s_[i_]);
      if (ch == '"') {
        ++i_;
        return out;
      }
      if (ch < 0x20 && !lenient_) fail("Raw control character inside a string");
      if (ch != '\\') {
        // The characters up to the next quote, escape or refused control
        // character, copied at once.
        std::size_t end = i_ + 1;
        // The character at i_ has passed the tests above, so the scan starts one further on and
        // the loop always advances.
        while (end < s_.size() && s_[end] != '"' && s_[end] != '\\' &&
               (lenient_ || static_cast<unsigned char>(s_[end]) >= 0x20))
          ++end;
        out.append(s_.substr(i_, end - i_));
        i_ = end;
        continue;
      }
      ++i_;
      if (i_ >= s_.size()) fail("Unterminated string");
      char e = s_[i_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          char32_t cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
            std::size_t keep = i_;
            i_ += 2;
            char32_t low = hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              i_ = keep;
            }
          }
          // A lone surrogate has no UTF-8 form: it reads as U+FFFD.
          if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
          put(out, cp);
          break;
        }
        default:
          // i_ is already past the letter; stepping back makes the error point at it.
          --i_;
          fail("Invalid escape in a string");
      }
    }
  }

  // The grammar is checked by hand first, because strtod alone would take forms JSON does not
  // have, such as "0x10", ".5" or "1.".
  Json number() {
    std::size_t start = i_;
    bool integral = true;
    if (s_[i_] == '-') ++i_;
    // A leading zero stands alone. In "01" the number ends after the 0, and the caller then
    // refuses the 1.
    if (i_ < s_.size() && s_[i_] == '0') {
      ++i_;
    } else if (i_ < s_.size() && s_[i_] >= '1' && s_[i_] <= '9') {
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    } else {
      fail("Expecting a digit in a number");
    }
    if (i_ < s_.size() && s_[i_] == '.') {
      integral = false;
      ++i_;
      if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_])))
        fail("Expecting a digit after the decimal point");
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      integral = false;
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_])))
        fail("Expecting a digit in the exponent");
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    // The C conversion functions need a terminating NUL, which a view does not have, hence the
    // copy.
    std::string token(s_.substr(start, i_ - start));
    if (integral) {
      // The conversions set errno on overflow but do not clear it, so an old value would look like
      // a failure.
      errno = 0;
      char* end = nullptr;
      if (token[0] == '-') {
        long long v = std::strtoll(token.c_str(), &end, 10);
        if (errno == 0) return Json(static_cast<std::int64_t>(v));
      } else {
        // Whole numbers stay exact where 64 bits hold them: 9223372036854775807 is stored signed,
        // 9223372036854775808 unsigned. 18446744073709551616 overflows and falls through to the
        // double below, as a negative number under the signed range does.
        unsigned long long v = std::strtoull(token.c_str(), &end, 10);
        if (errno == 0) {
          if (v <= static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max()))
            return Json(static_cast<std::int64_t>(v));
          return Json(static_cast<std::uint64_t>(v));
        }
      }
    }
    return Json(std::strtod(token.c_str(), nullptr));
  }

  std::string_view s_;
  bool lenient_;
  // The byte offset of the next unread character, shared by all the methods: each one starts at it
  // and leaves it just past what it has read.
  std::size_t i_ = 0;
};

}  // namespace

Json parse_json(std::string_view text, bool lenient) {
  return Reader(text, lenient).document();
}

}  // namespace zelto
