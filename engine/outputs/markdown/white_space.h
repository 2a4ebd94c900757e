// White space as the Markdown pages count it: U+0009 to U+000D, U+001C to
// U+001F, U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029,
// U+202F, U+205F and U+3000 (the set Python's str.isspace knows).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelto::markdown {

// The byte length of the white-space character at s[i], or 0 when s[i]
// does not start one.
std::size_t ws_at(std::string_view s, std::size_t i);

// True when s holds a character that is not white space.
bool has_text(std::string_view s);

// Every run of white space replaced by one blank; trimmed at both ends too
// when trim is true.
std::string collapse(std::string_view s, bool trim = true);

// s without white space at either end.
std::string_view trim(std::string_view s);

}  // namespace zelto::markdown
