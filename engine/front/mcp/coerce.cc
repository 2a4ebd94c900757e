// Argument checking in front of every tool call: unknown members, missing
// parameters and values of the wrong kind are refused with one sentence;
// texts holding an integer or a number become that value where the parameter
// asks for one, and integers become numbers.
#include <unicode/uchar.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/text.h"
#include "mcp.h"

namespace zelto::mcp {

// Declared ahead of the unnamed namespace so that coerce can name the wanted kind in its refusal.
std::string kind_word(Kind kind);

namespace {

bool is_space(char32_t c) {
  return u_isWhitespace(static_cast<UChar32>(c)) || c == 0x1c || c == 0x1d || c == 0x1e ||
         c == 0x1f;
}

// Works on code points, so wide spaces such as U+3000 are cut too. A space inside the text stays,
// and both readers then refuse it.
std::u32string trimmed(const std::string& s) {
  std::u32string u = to_u32(s);
  std::size_t b = 0, e = u.size();
  while (b < e && is_space(u[b])) ++b;
  while (e > b && is_space(u[e - 1])) --e;
  return u.substr(b, e - b);
}

// An optional minus sign and decimal digits of any script.
std::optional<std::int64_t> read_integer(const std::string& s) {
  std::u32string u = trimmed(s);
  std::size_t i = 0;
  bool negative = false;
  if (i < u.size() && u[i] == U'-') {
    negative = true;
    ++i;
  }
  // Catches the empty text and a lone minus sign, which would otherwise be read as 0.
  if (i == u.size()) return std::nullopt;
  // The sum needs more than 64 bits because the smallest int64 is one further from zero than the
  // largest. 9223372036854775808 passes the check in the loop: with a minus sign it becomes the
  // minimum, without one the test after the loop refuses it. Leaving at that bound also keeps a
  // very long row of digits from overflowing the sum.
  __int128 value = 0;
  for (; i < u.size(); ++i) {
    if (u_charType(static_cast<UChar32>(u[i])) != U_DECIMAL_DIGIT_NUMBER) return std::nullopt;
    value = value * 10 + u_charDigitValue(static_cast<UChar32>(u[i]));
    if (value > static_cast<__int128>(std::numeric_limits<std::int64_t>::max()) + 1) {
      return std::nullopt;
    }
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

// A decimal floating-point number: sign, digits with an optional point and
// fraction, an optional exponent, single underscores between digits; or the
// words for infinity and not-a-number in any case.
std::optional<double> read_number(const std::string& s) {
  std::u32string u = trimmed(s);
  std::string ascii;
  for (char32_t c : u) {
    // Digits of other scripts are rewritten as ASCII here, so the scan and strtod below meet ASCII
    // only; anything else above 0x7f refuses the whole text.
    if (c > 0x7f) {
      int d = u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER
                  ? u_charDigitValue(static_cast<UChar32>(c))
                  : -1;
      if (d < 0) return std::nullopt;
      ascii.push_back(static_cast<char>('0' + d));
    } else {
      ascii.push_back(static_cast<char>(c));
    }
  }
  std::string body = ascii;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.erase(0, 1);
  }
  // The words are compared after the sign is taken off, so "-Infinity" gives minus infinity; a
  // sign before "nan" has no effect.
  std::string low = ascii_lower(body);
  if (low == "inf" || low == "infinity") {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (low == "nan") return std::numeric_limits<double>::quiet_NaN();
  // Digits and underscores: an underscore only between two digits.
  std::string plain;
  // Digits of the exponent are tracked apart, so "1e" and "1e+" fail. One digit on either side of
  // the point is enough: ".5" and "5." pass, "." does not.
  bool digits = false, point = false, exponent = false, exp_digits = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c >= '0' && c <= '9') {
      (exponent ? exp_digits : digits) = true;
      plain.push_back(c);
    } else if (c == '_') {
      // Neighbours are looked up in body, because plain has already lost its underscores. "1_000"
      // is read as 1000, while "_1", "1__0" and "1_.5" are refused.
      bool between = i > 0 && i + 1 < body.size() &&
                     std::isdigit(static_cast<unsigned char>(body[i - 1])) &&
                     std::isdigit(static_cast<unsigned char>(body[i + 1]));
      if (!between) return std::nullopt;
    } else if (c == '.' && !point && !exponent) {
      point = true;
      plain.push_back(c);
    } else if ((c == 'e' || c == 'E') && digits && !exponent) {
      exponent = true;
      plain.push_back('e');
      if (i + 1 < body.size() && (body[i + 1] == '+' || body[i + 1] == '-')) {
        // Takes the exponent's sign together with its "e"; a sign met at any other place reaches
        // the refusal below.
        plain.push_back(body[++i]);
      }
    } else {
      return std::nullopt;
    }
  }
  if (!digits || (exponent && !exp_digits)) return std::nullopt;
  errno = 0;
  // The scan has settled the form, so no end pointer is asked for. An exponent beyond the range of
  // double, as in "1e999", gives infinity and not a refusal.
  double v = std::strtod(plain.c_str(), nullptr);
  return negative ? -v : v;
}

// Judges the value after coerce has converted it and converts nothing itself: 3.0 is no integer
// here, and the text "true" is no boolean.
bool accepted(Kind kind, const Json& v) {
  switch (kind) {
    case Kind::Text:
    case Kind::Other:
      return v.is_string();
    case Kind::Integer:
      return v.is_number_integer();
    case Kind::Number:
      return v.is_number();
    case Kind::Boolean:
      return v.is_boolean();
    case Kind::Object:
      return v.is_object();
    case Kind::Array:
      return v.is_array();
  }
  return false;
}

std::string article(const std::string& word) {
  return std::string("aeiou").find(word[0]) != std::string::npos ? "an" : "a";
}

std::string parameter_names(const Tool& tool) {
  if (tool.params.empty()) return "no arguments";
  std::string out;
  for (const Param& p : tool.params) out += (out.empty() ? "" : ", ") + p.name;
  return out;
}

}  // namespace

Json coerce(const Tool& tool, const Json& args) {
  if (!args.is_object()) throw ToolError("arguments must be an object");
  // Unknown names are looked for before missing ones, so a misspelt parameter is reported under
  // the name the caller wrote.
  for (auto it = args.begin(); it != args.end(); ++it) {
    bool known = false;
    for (const Param& p : tool.params) known = known || p.name == it.key();
    if (!known) {
      throw ToolError("unknown argument " + it.key() + "; the tool takes " + parameter_names(tool));
    }
  }
  Json out = Json::object();
  for (const Param& p : tool.params) {
    auto it = args.find(p.name);
    if (it == args.end()) {
      if (!p.def) throw ToolError(p.name + " is required");
      // A parameter with a default is left out of the result, which lets call_tool tell "not
      // given" from "given as null".
      continue;
    }
    Json v = *it;
    if (v.is_null() && p.nullable) {
      out[p.name] = nullptr;
      continue;
    }
    if (p.kind == Kind::Integer && v.is_string()) {
      // A text that cannot be read leaves v a string, and the accepted test below refuses it: "12"
      // becomes 12, "12.5" ends in the error.
      if (auto n = read_integer(v.get<std::string>())) v = *n;
    } else if (p.kind == Kind::Number && v.is_number_integer()) {
      v = v.get<double>();
    } else if (p.kind == Kind::Number && v.is_string()) {
      if (auto n = read_number(v.get<std::string>())) v = *n;
    }
    if (!accepted(p.kind, v)) {
      std::string word = kind_word(p.kind);
      throw ToolError(p.name + " must be " + article(word) + " " + word);
    }
    out[p.name] = v;
  }
  return out;
}

Json call_tool(Context& ctx, std::string_view name, const Json& args) {
  const Tool* tool = find_tool(name);
  if (!tool) throw ToolError("no tool named " + std::string(name));
  Json checked = coerce(*tool, args);
  Json full = Json::object();
  // Gives the tool's function a key for each declared parameter, so it can index its arguments
  // without testing for them. An explicit null stays null and is not replaced by the default.
  for (const Param& p : tool->params) {
    auto it = checked.find(p.name);
    full[p.name] = it != checked.end() ? *it : (p.def ? *p.def : Json());
  }
  return tool->fn(ctx, full);
}

}  // namespace zelto::mcp
