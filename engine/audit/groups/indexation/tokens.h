// Robots directive values cut into directives and tokens.
//
//   split_directives("unavailable_after: Monday, 25-Jun-2010 15:00:00 PST, noarchive")
//     -> {"unavailable_after: Monday, 25-Jun-2010 15:00:00 PST", "noarchive"}
//   tokens({"NoIndex nofollow"}) -> {"noindex", "nofollow"}
//
// A directive is one trimmed comma-separated piece (a weekday right after
// "unavailable_after:" keeps the date that follows its comma); a token is a
// directive, or one word of a space-separated list of known words, lower
// case. The name of a token is its text before the first ":", trimmed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/robots_dates.h"

namespace zelto::checks::indexation {

using zelto::split_directives;
bool known(std::string_view w);
std::optional<std::vector<std::string>> spaced(std::string_view t);
std::vector<std::string> tokens(const std::vector<std::string>& values);
std::string token_name(std::string_view token);
// How many of values, each alone, have a token named word.
int has(const std::vector<std::string>& values, std::string_view word);

// The first n code points of text.
std::string cut(std::string_view text, std::size_t n);

}  // namespace zelto::checks::indexation
