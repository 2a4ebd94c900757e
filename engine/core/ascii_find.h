// Searching large texts for short ASCII words without regard to the case of
// ASCII letters, without making a lower-case copy first.
#pragma once

#include <cstddef>
#include <string_view>

namespace zelto {

// Where needle (its ASCII letters in lower case) first stands in text at
// byte from or later, ASCII letters of text matched without case: its place
// in ascii_lower(text), found without making that copy (a page's body can
// be tens of megabytes). npos when it stands nowhere.
std::size_t find_ascii_folded(std::string_view text, std::string_view needle, std::size_t from = 0);

}  // namespace zelto
