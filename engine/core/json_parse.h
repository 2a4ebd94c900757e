// The bound every reader of JSON text keeps, and the readers besides
// loads (core/json.h) that keep it.
//
//   try_parse_json(text)          -> the value, or a discarded one
//   parse_json(text, lenient)     -> the value, or ParseError
//   nesting_past(text)            -> where text passes the bound, or npos
//
// Text nesting deeper than kJsonMaxDepth arrays and objects is refused
// before any value is built, by these and by loads alike, so JSON from
// outside (a page's JSON-LD, a service's answer, a file) cannot exhaust the
// stack or the memory of the code that copies, compares or writes a value.
#pragma once

#include <cstddef>
#include <istream>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"

namespace zelto {

inline constexpr int kJsonMaxDepth = 512;

// JSON text that nests deeper than kJsonMaxDepth: well formed, perhaps, but
// refused before a value is built.
class NestingError : public ParseError {
 public:
  using ParseError::ParseError;
};

// loads and parse_json refuse such text with a NestingError, the ParseError
// that tells it nests too deep from text that is no JSON.
//
// Strict JSON (RFC 8259) for text that may be anything: text that is not
// JSON, or nests deeper than kJsonMaxDepth, reads as a discarded value
// (is_discarded() is true). Never throws for the text's sake.
Json try_parse_json(std::string_view text);
// The same over what is left of a stream (a file, read whole).
Json try_parse_json(std::istream& in);

// Strict RFC 8259 JSON within kJsonMaxDepth, or with `lenient` raw control
// characters inside strings too (what JSON-LD readers accept). Objects keep
// their members in document order; a repeated name keeps its first place and
// takes the last value, as JSON.parse does. Throws ParseError with a
// sentence naming the line and column.
Json parse_json(std::string_view text, bool lenient = false);

// Where text first nests deeper than `limit` arrays and objects (brackets
// inside strings do not count), or npos when it never does.
std::size_t nesting_past(std::string_view text, int limit = kJsonMaxDepth);

}  // namespace zelto
