#include "core/py_literal.h"

#include <cstdint>
#include <cstdio>

#include "core/json.h"
#include "core/text.h"

namespace zelto {

namespace {

// The categories Python's str.isprintable refuses (the space aside).
constexpr std::string_view UNPRINTABLE[] = {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs"};

bool printable(char32_t c) {
  if (c == U' ') return true;
  if (c < 0x7f) return c >= 0x20;
  std::string cat = unicode_category(c);
  for (auto u : UNPRINTABLE) {
    if (cat == u) return false;
  }
  return true;
}

std::string hex_escape(char32_t c) {
  char buf[16];
  if (c < 0x100) {
    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
  } else if (c < 0x10000) {
    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
  } else {
    std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(c));
  }
  return buf;
}

}  // namespace

std::string py_repr(std::string_view text) {
  std::u32string u = to_u32(repair_utf8(text));
  bool has_single = u.find(U'\'') != std::u32string::npos;
  bool has_double = u.find(U'"') != std::u32string::npos;
  char32_t quote = has_single && !has_double ? U'"' : U'\'';
  std::string out(1, static_cast<char>(quote));
  for (char32_t c : u) {
    if (c == U'\\' || c == quote) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == U'\t') {
      out += "\\t";
    } else if (c == U'\n') {
      out += "\\n";
    } else if (c == U'\r') {
      out += "\\r";
    } else if (!printable(c)) {
      out += hex_escape(c);
    } else {
      out += from_u32(std::u32string_view(&c, 1));
    }
  }
  out += static_cast<char>(quote);
  return out;
}

std::string py_literal(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return py_repr(value.get_ref<const std::string&>());
    case Json::value_t::boolean:
      return value.get<bool>() ? "True" : "False";
    case Json::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return float_repr(value.get<double>());
    case Json::value_t::array: {
      std::string out = "[";
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i) out += ", ";
        out += py_literal(value[i]);
      }
      return out + "]";
    }
    case Json::value_t::object: {
      std::string out = "{";
      bool first = true;
      for (const auto& [k, v] : value.items()) {
        if (!first) out += ", ";
        first = false;
        out += py_repr(k) + ": " + py_literal(v);
      }
      return out + "}";
    }
    default:
      return "None";
  }
}

std::string py_text(const Json& value) {
  return value.is_string() ? value.get<std::string>() : py_literal(value);
}

std::string py_dict(const std::vector<std::pair<std::string, PyValue>>& items) {
  std::string out = "{";
  bool first = true;
  for (const auto& [k, v] : items) {
    if (!first) out += ", ";
    first = false;
    out += py_repr(k) + ": ";
    switch (v.kind) {
      case PyValue::None:
        out += "None";
        break;
      case PyValue::Int:
        out += std::to_string(v.i);
        break;
      case PyValue::Float:
        out += float_repr(v.f);
        break;
      case PyValue::Text:
        out += py_repr(v.text);
        break;
    }
  }
  return out + "}";
}

}  // namespace zelto
