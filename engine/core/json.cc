// JSON writer that gives Python's json.dumps output byte for byte: its
// separators and indentation, its \uXXXX escapes (lower-case hex, surrogate
// pairs for characters past U+FFFF) and repr() for floats.
#include "core/json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "core/errors.h"
#include "core/json_number.h"
#include "core/text.h"
#include "core/utf8_scan.h"

namespace zelto {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// repr() switches to exponent form when the decimal point would sit more
// than 16 places right of the first digit, or 4 or more places left of it.
constexpr int kMaxFixedPoint = 16;
constexpr int kMinFixedPoint = -4;

// Writing recurses once per level; deeper values are refused rather than
// allowed to exhaust the stack (Python stops near 1000 levels).
constexpr int kMaxDepth = 10000;

void append_u_escape(std::string& out, unsigned unit) {
  out += "\\u";
  out.push_back(kHex[(unit >> 12) & 15]);
  out.push_back(kHex[(unit >> 8) & 15]);
  out.push_back(kHex[(unit >> 4) & 15]);
  out.push_back(kHex[unit & 15]);
}

// The escape Python writes for an ASCII byte, or nullptr when it goes as is.
constexpr const char* ascii_escape(unsigned char c, bool ensure_ascii) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    default:
      return (c < 0x20 || (ensure_ascii && c == 0x7F)) ? "" : nullptr;
  }
}

// The bytes a string copies as they are, with and without ensure_ascii:
// read in a tight loop, so that only the bytes that need escaping stop it.
using PlainBytes = std::array<bool, 256>;
// Built from ascii_escape so that the table and the escapes agree: an ASCII byte marked false here
// has a non-null escape, which write_valid_string relies on when it dereferences the pointer.
constexpr PlainBytes plain_bytes(bool ensure_ascii) {
  PlainBytes plain{};
  for (unsigned c = 0; c < 256; ++c) {
    plain[c] = c >= 0x80 ? !ensure_ascii
                         : ascii_escape(static_cast<unsigned char>(c), ensure_ascii) == nullptr;
  }
  return plain;
}
constexpr PlainBytes kPlainAscii = plain_bytes(true);
constexpr PlainBytes kPlainUtf8 = plain_bytes(false);

// Appends all text to one buffer while write recurses through arrays and objects. The take methods
// move that buffer out, so a writer serves a single call.
class Writer {
 public:
  explicit Writer(const DumpOptions& options) : options_(options) {
    const bool indented = options.indent >= 0;
    if (options.compact) {
      item_separator_ = ",";
      key_separator_ = ":";
    } else {
      // A line break follows each separator when indenting, so the default ", " loses its space; a
      // separator the caller changed is kept.
      item_separator_ = indented && options.item_separator == ", " ? "," : options.item_separator;
      key_separator_ = options.key_separator;
    }
  }

  std::string take(const Json& value) {
    write(value, 0);
    return std::move(out_);
  }

  std::string take_string(std::string_view text) {
    if (is_valid_utf8(text)) {
      write_valid_string(text);
    } else {
      write_valid_string(repair_utf8(text));
    }
    return std::move(out_);
  }

 private:
  void write(const Json& value, int depth) {
    // The outermost value has depth 0, so a number inside 10000 nested arrays is still written and
    // one level more throws.
    if (depth > kMaxDepth) {
      throw Error("The JSON value is nested more than " + std::to_string(kMaxDepth) +
                  " levels deep and cannot be written; flatten the data first.");
    }
    switch (value.type()) {
      case Json::value_t::null:
        out_ += "null";
        break;
      case Json::value_t::boolean:
        out_ += value.get<bool>() ? "true" : "false";
        break;
      case Json::value_t::number_integer:
        append_integer(value.get<std::int64_t>());
        break;
      case Json::value_t::number_unsigned:
        append_integer(value.get<std::uint64_t>());
        break;
      case Json::value_t::number_float:
        write_float(value.get<double>());
        break;
      case Json::value_t::string:
        write_string(value.get_ref<const std::string&>());
        break;
      case Json::value_t::array:
        write_array(value, depth);
        break;
      case Json::value_t::object:
        write_object(value, depth);
        break;
      default:
        throw Error(
            "A binary or discarded value cannot be written as JSON text; convert it to a string "
            "first.");
    }
  }

  template <typename Int>
  void append_integer(Int number) {
    // The longest 64-bit integers, such as -9223372036854775808, take 20 characters, so the
    // conversion cannot run out of room. It adds no terminator; result.ptr marks the end.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out_.append(buffer, result.ptr);
  }

  void write_float(double number) {
    if (std::isfinite(number)) {
      out_ += float_repr(number);
      return;
    }
    if (!options_.allow_nan) {
      throw ParseError("The value " + float_repr(number) +
                       " cannot be written as strict JSON; allow NaN and Infinity or replace it "
                       "with a finite number.");
    }
    out_ += std::isnan(number) ? "NaN" : (number > 0 ? "Infinity" : "-Infinity");
  }

  void write_string(const std::string& raw) {
    if (is_valid_utf8(raw)) {
      write_valid_string(raw);
    } else {
      write_valid_string(repair_utf8(raw));
    }
  }

  // Copies runs of plain bytes in one append and stops only at bytes to escape. For a, newline, b
  // it appends "a", then the escape, sets run to 2, and the append after the loop adds "b". The
  // input must already be valid UTF-8, because the decoding below steps by whole characters.
  void write_valid_string(std::string_view s) {
    const PlainBytes& plain = options_.ensure_ascii ? kPlainAscii : kPlainUtf8;
    out_.push_back('"');
    std::size_t run = 0;  // start of bytes not yet copied
    std::size_t i = 0;
    while (true) {
      while (i < s.size() && plain[static_cast<unsigned char>(s[i])]) ++i;
      if (i == s.size()) break;
      out_.append(s.substr(run, i - run));
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x80) {  // only stops the loop with ensure_ascii
        const utf8::Step step = utf8::decode(s, i);
        append_code_point_escape(step.code_point);
        i += step.length;
        run = i;
        continue;
      }
      const char* escape = ascii_escape(c, options_.ensure_ascii);
      if (*escape) {
        out_ += escape;
      } else {
        append_u_escape(out_, c);
      }
      run = ++i;
    }
    out_.append(s.substr(run));
    out_.push_back('"');
  }

  void append_code_point_escape(char32_t cp) {
    if (cp < 0x10000) {
      append_u_escape(out_, cp);
      return;
    }
    const char32_t v = cp - 0x10000;
    append_u_escape(out_, 0xD800 | (v >> 10));
    append_u_escape(out_, 0xDC00 | (v & 0x3FF));
  }

  void newline(int depth) {
    // Callers ask for a break unconditionally, and a negative indent turns it into nothing. An
    // indent of 0 still breaks lines, without leading spaces.
    if (options_.indent < 0) return;
    out_.push_back('\n');
    out_.append(static_cast<std::size_t>(options_.indent) * static_cast<std::size_t>(depth), ' ');
  }

  void write_array(const Json& array, int depth) {
    // Returning early keeps an empty array as "[]" even when indenting; the code below would put a
    // line break between the brackets.
    if (array.empty()) {
      out_ += "[]";
      return;
    }
    out_.push_back('[');
    bool first = true;
    for (const Json& item : array) {
      if (!first) out_ += item_separator_;
      first = false;
      newline(depth + 1);
      write(item, depth + 1);
    }
    newline(depth);
    out_.push_back(']');
  }

  void write_object(const Json& object, int depth) {
    if (object.empty()) {
      out_ += "{}";
      return;
    }
    // Pointers into the object let the members be sorted without copying keys or values; they hold
    // because the object is not changed while it is written.
    std::vector<std::pair<const std::string*, const Json*>> items;
    items.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it)
      items.emplace_back(&it.key(), &it.value());
    if (options_.sort_keys) {
      // Strings compare by unsigned bytes, which for UTF-8 is code point order, the order Python
      // sorts str keys in.
      std::stable_sort(items.begin(), items.end(),
                       [](const auto& a, const auto& b) { return *a.first < *b.first; });
    }
    out_.push_back('{');
    bool first = true;
    for (const auto& [key, item] : items) {
      if (!first) out_ += item_separator_;
      first = false;
      newline(depth + 1);
      write_string(*key);
      out_ += key_separator_;
      write(*item, depth + 1);
    }
    newline(depth);
    out_.push_back('}');
  }

  // Held by reference, so the options must outlive the writer; dumps and dumps_string use it
  // within one expression.
  const DumpOptions& options_;
  std::string item_separator_;
  std::string key_separator_;
  std::string out_;
};

}  // namespace

std::string dumps(const Json& value, const DumpOptions& options) {
  return Writer(options).take(value);
}

std::string dumps_string(std::string_view text, const DumpOptions& options) {
  return Writer(options).take_string(text);
}

std::optional<long long> whole_number(const Json& value) {
  // Unsigned values are tested first because is_number_integer is true for them too, and the plain
  // conversion there would wrap one past the long long range.
  if (value.is_number_unsigned()) {
    const auto n = value.get<unsigned long long>();
    if (n > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
      return std::nullopt;
    return static_cast<long long>(n);
  }
  if (value.is_number_integer()) return value.get<long long>();
  if (!value.is_number_float()) return std::nullopt;
  // Truncation goes toward zero, so -2.7 gives -2. The range test that follows is negated so that
  // NaN, which fails both comparisons, is refused as well.
  const double d = std::trunc(value.get<double>());
  // -2^63 is a long long; 2^63 is the first double past the range.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
  return static_cast<long long>(d);
}

std::optional<long long> count_within(const Json& value, long long most) {
  // This must come before whole_number, which would turn 2.5 into 2. NaN is refused here, since it
  // is unequal to itself; an infinity passes and is refused by whole_number.
  if (value.is_number_float() && std::trunc(value.get<double>()) != value.get<double>())
    return std::nullopt;
  const std::optional<long long> n = whole_number(value);
  if (!n || *n < 0 || *n > most) return std::nullopt;
  return n;
}

// Takes the shortest digits and the exponent from to_chars, then lays them out again by Python's
// rules for placing the point.
std::string float_repr(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";

  // Shortest round-trip digits, e.g. "-1.2345e+20" or "5e-324".
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = sci.find('e');
  const bool negative = sci.front() == '-';
  std::string digits;
  for (char c : sci.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  const std::string_view exp_text = sci.substr(e + 1);
  // from_chars accepts a leading minus but not a plus, so the plus of "e+20" is skipped.
  std::from_chars(exp_text.data() + (exp_text.front() == '+' ? 1 : 0),
                  exp_text.data() + exp_text.size(), exponent);

  // The sign comes from the text, not from a comparison with zero, so -0.0 keeps its minus.
  std::string out = negative ? "-" : "";
  const int point = exponent + 1;  // digits before the decimal point
  const int count = static_cast<int>(digits.size());
  // 0.0001 has exponent -4 and point -3, so it stays fixed, while 0.00001 has point -4 and takes
  // the exponent form. At the other end 1e15 has point 16 and stays fixed; 1e16 has 17 and does
  // not.
  if (point > kMinFixedPoint && point <= kMaxFixedPoint) {
    if (point <= 0) {
      out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (point >= count) {
      // 1500 has digits "15" and point 4, so two zeros are added to make "1500.0". The ".0" keeps
      // a whole number readable as a float.
      out += digits + std::string(static_cast<std::size_t>(point - count), '0') + ".0";
    } else {
      // 12.5 has digits "125" and point 2, which splits into "12" and "5".
      out += digits.substr(0, static_cast<std::size_t>(point)) + "." +
             digits.substr(static_cast<std::size_t>(point));
    }
    return out;
  }
  out.push_back(digits[0]);
  if (count > 1) out += "." + digits.substr(1);
  out += exponent < 0 ? "e-" : "e+";
  const int magnitude = std::abs(exponent);
  // Python pads the exponent to at least two digits, as in 1e-05; longer ones such as 1e+100 stay
  // as they are.
  if (magnitude < 10) out.push_back('0');
  out += std::to_string(magnitude);
  return out;
}

bool truthy(const Json& v) {
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_integer()) return v.get<std::int64_t>() != 0;
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() != 0;
  // NaN differs from zero and so counts as true, as in Python; -0.0 equals zero and is false.
  if (v.is_number_float()) return v.get<double>() != 0.0;
  // Strings need their own test because the library's empty() on a JSON value is false for any
  // string, even "".
  if (v.is_string()) return !v.get_ref<const std::string&>().empty();
  return !v.empty();
}

bool truthy(const Json* v) {
  return v && truthy(*v);
}

}  // namespace zelto
