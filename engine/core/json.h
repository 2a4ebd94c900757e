// JSON text exactly as Python's json module writes it, over nlohmann's
// ordered_json model (objects keep insertion order).
//
//   dumps({"a": 1.0, "b": [1, 2]})            -> {"a": 1.0, "b": [1, 2]}
//   dumps(v, {.indent = 1})                    -> Python's json.dumps(v, indent=1)
//   dumps(v, {.ensure_ascii = false})          -> non-ASCII kept as UTF-8
//
// Floats are written in the shortest form that reads back to the same double,
// as Python's repr does (1.0, 0.30000000000000004, 1e+16, -0.0, 1e-05);
// NaN and infinities as NaN, Infinity, -Infinity unless allow_nan is false.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace zelto {

using Json = nlohmann::ordered_json;

struct DumpOptions {
  int indent = -1;           // -1: one line; 0 or more: Python's indent=N
  bool ensure_ascii = true;  // escape every non-ASCII character as \uXXXX
  bool allow_nan = true;     // false: NaN/Infinity throw ParseError
  bool sort_keys = false;
  std::string_view item_separator = ", ";  // with indent, Python uses ","
  std::string_view key_separator = ": ";
  bool compact = false;  // true: separators "," and ":" (Python's (",", ":"))
};

// Python's json.dumps. Invalid UTF-8 in strings is repaired to U+FFFD.
std::string dumps(const Json& value, const DumpOptions& options = {});

// dumps of one string value, without building a Json value for it.
std::string dumps_string(std::string_view text, const DumpOptions& options = {});

// Python's json.loads: accepts NaN, Infinity, -Infinity; rejects trailing
// garbage. Throws ParseError with a sentence naming the line and column.
Json loads(std::string_view text);

// Python's repr(float): shortest round-trip form, "1.0" for whole numbers,
// exponent form outside 1e-4 <= |x| < 1e16 ("1e+16", "1e-05").
std::string float_repr(double value);

// Python's bool(value) of a JSON value: false for null, false, zero, the
// empty string, array and object; a null pointer is false too.
bool truthy(const Json& value);
bool truthy(const Json* value);

}  // namespace zelto
