// The quoted form of a value inside problem texts, written the way Python's
// repr writes it, so the texts read the same whichever program made them.
#include <cstdio>

#include "core/text.h"
#include "zelto_settings.h"

namespace zelto::settings {

namespace {

// Python's str.isprintable for one code point: not a control, format,
// surrogate, private-use, unassigned or separator character (the ASCII space
// excepted).
bool printable(char32_t c) {
  if (c == U' ') return true;
  std::string category = unicode_category(c);
  return !(category[0] == 'C' || category[0] == 'Z');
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

std::string quoted_text(std::string_view text) {
  std::u32string points = to_u32(text);
  bool has_single = points.find(U'\'') != std::u32string::npos;
  bool has_double = points.find(U'"') != std::u32string::npos;
  char32_t quote = has_single && !has_double ? U'"' : U'\'';
  std::string out(1, static_cast<char>(quote));
  for (char32_t c : points) {
    if (c == quote || c == U'\\') {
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

}  // namespace

std::string quoted(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "None";
    case Json::value_t::boolean:
      return v.get<bool>() ? "True" : "False";
    case Json::value_t::number_integer:
      return std::to_string(v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(v.get<std::uint64_t>());
    case Json::value_t::number_float:
      return float_repr(v.get<double>());
    case Json::value_t::string:
      return quoted_text(v.get_ref<const std::string&>());
    case Json::value_t::array: {
      std::string out = "[";
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) out += ", ";
        out += quoted(v[i]);
      }
      return out + "]";
    }
    case Json::value_t::object: {
      std::string out = "{";
      bool first = true;
      for (const auto& [key, value] : v.items()) {
        if (!first) out += ", ";
        first = false;
        out += quoted_text(key) + ": " + quoted(value);
      }
      return out + "}";
    }
    default:
      return "None";
  }
}

}  // namespace zelto::settings
