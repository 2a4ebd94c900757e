// json.loads as Python reads JSON: nlohmann's strict parser, plus the values
// Python accepts beyond the standard. A first pass over the text blanks them
// out, keeping every byte in place so that error positions stay true:
//
//   NaN, Infinity, -Infinity   ->  "0" and spaces, read back as the value
//   1e999                      ->  "0" and spaces, read back as Infinity
//   "\ud800" (a lone surrogate) ->  "\ufffd"
//
// The parser's events then restore the blanked numbers by their order.
// Text nesting deeper than kJsonMaxDepth is refused before it is parsed.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/json_read_dom.h"
#include "core/text.h"

namespace zelto {

namespace {

struct SpecialNumber {
  std::size_t index;  // which number of the document, counting from 0
  double value;
};

constexpr struct {
  std::string_view word;
  double value;
} kNonFinite[] = {
    {"NaN", std::numeric_limits<double>::quiet_NaN()},
    {"Infinity", std::numeric_limits<double>::infinity()},
    {"-Infinity", -std::numeric_limits<double>::infinity()},
};

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

bool is_word_char(char c) {
  return is_number_char(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_value_start_boundary(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '[' || c == ',' || c == ':';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// JSON's number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?
bool is_json_number(std::string_view s) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    return i > start;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape at `at`, or -1.
long escape_unit(std::string_view s, std::size_t at) {
  if (at + 6 > s.size() || s[at] != '\\' || s[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = 2; k < 6; ++k) {
    const int digit = hex_value(s[at + k]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// "line L, column C" of the byte at `at` (columns count characters, as
// Python's do).
std::string place(std::string_view text, std::size_t at) {
  at = std::min(at, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t k = 0; k < at; ++k) {
    if (text[k] == '\n') {
      ++line;
      line_start = k + 1;
    }
  }
  std::size_t column = 1;
  for (std::size_t k = line_start; k < at; ++k) {
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) ++column;
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

class Pretreatment {
 public:
  explicit Pretreatment(std::string_view text) : source_(text) { scan(); }

  std::string_view text() const { return copy_.empty() ? source_ : std::string_view(copy_); }
  const std::vector<SpecialNumber>& specials() const { return specials_; }

 private:
  std::string& writable() {
    if (copy_.empty()) copy_.assign(source_);
    return copy_;
  }

  void blank(std::size_t at, std::size_t length, double value) {
    std::string& w = writable();
    w[at] = '0';
    for (std::size_t k = 1; k < length; ++k) w[at + k] = ' ';
    specials_.push_back({numbers_, value});
  }

  void scan() {
    const std::string_view s = source_;
    std::size_t i = 0;
    while (i < s.size()) {
      const char c = s[i];
      if (c == '"') {
        i = scan_string(i + 1);
      } else if (starts_value(i) && scan_non_finite(i)) {
        ++numbers_;
      } else if ((c >= '0' && c <= '9') || c == '-') {
        i = scan_number(i);
        ++numbers_;
      } else {
        ++i;
      }
    }
  }

  bool starts_value(std::size_t at) const {
    return at == 0 || is_value_start_boundary(source_[at - 1]);
  }

  // Blanks NaN/Infinity/-Infinity standing alone at `at`; advances nothing
  // (the blanked "0" is then skipped as a number by the caller's loop).
  bool scan_non_finite(std::size_t& at) {
    for (const auto& entry : kNonFinite) {
      if (source_.substr(at, entry.word.size()) != entry.word) continue;
      const std::size_t end = at + entry.word.size();
      if (end < source_.size() && is_word_char(source_[end])) return false;
      blank(at, entry.word.size(), entry.value);
      at = end;
      return true;
    }
    return false;
  }

  // A number token; one too large for a double is read as an infinity, as
  // Python's float() does, where nlohmann would refuse it.
  std::size_t scan_number(std::size_t at) {
    std::size_t end = at;
    bool exponent = false;
    while (end < source_.size() && is_number_char(source_[end])) {
      exponent |= source_[end] == 'e' || source_[end] == 'E';
      ++end;
    }
    const std::size_t length = end - at;
    const std::string_view token = source_.substr(at, length);
    const bool fraction = token.find('.') != std::string_view::npos;
    if ((exponent || (fraction && length > 300)) && is_json_number(token)) {
      const std::string copy(token);
      const double value = std::strtod(copy.c_str(), nullptr);
      if (std::isinf(value)) blank(at, length, value);
    }
    return end;
  }

  // Skips a string body; a lone surrogate escape becomes \ufffd.
  std::size_t scan_string(std::size_t at) {
    const std::string_view s = source_;
    while (at < s.size() && s[at] != '"') {
      if (s[at] != '\\') {
        ++at;
        continue;
      }
      const long unit = escape_unit(s, at);
      if (unit < 0) {
        at += 2;
        continue;
      }
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        const long low = escape_unit(s, at + 6);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          at += 12;
          continue;
        }
      }
      if (unit >= 0xD800 && unit <= 0xDFFF) writable().replace(at + 2, 4, "fffd");
      at += 6;
    }
    return at + 1;
  }

  std::string_view source_;
  std::string copy_;
  std::vector<SpecialNumber> specials_;
  std::size_t numbers_ = 0;
};

// Builds the value through JsonDom, putting back the numbers the
// pretreatment blanked.
class Builder {
 public:
  Builder(Json& result, const std::vector<SpecialNumber>& specials, std::string_view text)
      : dom_(result), specials_(specials), text_(text) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return number(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return number(v); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return number(v); }
  bool string(Json::string_t& v) { return dom_.string(v); }
  bool binary(Json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return dom_.start_object(n); }
  bool key(Json::string_t& v) { return dom_.key(v); }
  bool end_object() { return dom_.end_object(); }
  bool start_array(std::size_t n) { return dom_.start_array(n); }
  bool end_array() { return dom_.end_array(); }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) {
    throw ParseError(describe(position, ex.what()));
  }

 private:
  template <typename T>
  bool number(T v) {
    const std::size_t index = next_number_++;
    if (next_special_ < specials_.size() && specials_[next_special_].index == index) {
      return dom_.number_float(specials_[next_special_++].value, {});
    }
    if constexpr (std::is_same_v<T, Json::number_integer_t>) {
      return dom_.number_integer(v);
    } else if constexpr (std::is_same_v<T, Json::number_unsigned_t>) {
      return dom_.number_unsigned(v);
    } else {
      return dom_.number_float(v, {});
    }
  }

  // "[json.exception.parse_error.101] parse error at line 1, column 4:
  // syntax error ..." becomes a sentence with our own line and column
  // (columns count characters, as Python's do).
  std::string describe(std::size_t position, std::string_view what) const {
    std::string_view reason = what;
    const std::size_t colon = reason.find(": ");
    if (colon != std::string_view::npos) reason.remove_prefix(colon + 2);
    return "The JSON text is not valid at " + place(text_, position > 0 ? position - 1 : 0) + " (" +
           repair_utf8(reason) + "); correct the text and try again.";
  }

  JsonDom dom_;
  const std::vector<SpecialNumber>& specials_;
  std::string_view text_;
  std::size_t next_number_ = 0;
  std::size_t next_special_ = 0;
};

}  // namespace

std::size_t nesting_past(std::string_view text, int limit) {
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string_view::npos;
}

Json loads(std::string_view text) {
  const std::size_t deep = nesting_past(text);
  if (deep != std::string_view::npos)
    throw NestingError("The JSON text nests deeper than " + std::to_string(kJsonMaxDepth) +
                       " arrays and objects at " + place(text, deep) +
                       "; flatten the text and try again.");
  const Pretreatment pretreated(text);
  const std::string_view input = pretreated.text();
  Json result;
  Builder builder(result, pretreated.specials(), input);
  Json::sax_parse(input.data(), input.data() + input.size(), &builder);
  return result;
}

Json try_parse_json(std::istream& in) {
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return try_parse_json(std::string_view(text));
}

Json try_parse_json(std::string_view text) {
  if (nesting_past(text) != std::string_view::npos) return Json(Json::value_t::discarded);
  Json result;
  JsonDom dom(result);
  if (!Json::sax_parse(text.data(), text.data() + text.size(), &dom))
    return Json(Json::value_t::discarded);
  return result;
}

}  // namespace zelto
