// Python literals: text written the way Python's repr writes a str, for the
// lines that callers read back with Python's own rules (a dict printed by a
// command, say).
//
//   py_repr("it's")   // "\"it's\""
//   py_repr("a\tb")   // "'a\\tb'"
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace zelto {

// repr() of a str: single quotes unless the text holds a single quote and no
// double quote; backslash, the quote, tab, line feed and carriage return
// escaped; other characters that are not printable (controls, format
// characters, separators other than the space, surrogates, private use,
// unassigned) as \xNN, \uNNNN or \UNNNNNNNN. Invalid UTF-8 is repaired to
// U+FFFD first.
std::string py_repr(std::string_view text);

// repr() of the Python value a decoded JSON value reads as: a text as
// py_repr, an integer in decimal, a real number as float_repr (40.0, 1e-05),
// true/false/null as True/False/None, a list as "[a, b]" and an object as
// "{'k': v}" with its members in document order.
std::string py_literal(const Json& value);

// str() of the same value: a text unchanged, anything else as py_literal.
std::string py_text(const Json& value);

// One value of a dict line: None, an integer, a float or a text.
struct PyValue {
  enum Kind { None, Int, Float, Text } kind = None;
  long long i = 0;
  double f = 0;
  std::string text;
};

// {'k': 'v', 'n': 3}: the keys and values in the order given; "{}" when empty.
std::string py_dict(const std::vector<std::pair<std::string, PyValue>>& items);

}  // namespace zelto
