// Percent-encoding of URL parts (RFC 3986 §2.1) the way Python's
// urllib.parse.quote and unquote_plus treat it.
//
//   percent_encode("a b/c")       // "a%20b/c"
//   percent_encode("a:b/c", "")   // "a%3Ab%2Fc"
//   percent_decode("a+b%2F", true) // "a b/"
#pragma once

#include <string>
#include <string_view>

namespace zelto {

// Every byte but ASCII letters, digits, "_.-~" and the characters of `keep`
// as %XX (upper-case hex).
std::string percent_encode(std::string_view s, std::string_view keep = "/");

// %XX escapes decoded (a "%" without two hex digits stays as it is), and
// with plus_is_space "+" as a space. The bytes are given as decoded.
std::string percent_decode(std::string_view s, bool plus_is_space = false);

}  // namespace zelto
