// The directives of a robots meta tag or an X-Robots-Tag value, read as
// search engines read them: words parted at commas, semicolons and white
// space, letter case aside, a rule's value after its colon left out
// ("max-snippet:0" is "max-snippet"), and "none" standing for both
// "noindex" and "nofollow" wherever a page's indexing or its links are
// judged.
//
//   robots_directive_set("NoIndex, max-snippet:0") -> {"noindex", "max-snippet"}
//   robots_noindex("none")                          -> true
//   robots_nofollow("none")                         -> true
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace zelto {

// The value's directives in lower case, as written ("none" stays "none").
std::set<std::string> robots_directive_set(std::string_view value);

// Whether the value keeps the page out of the index: "noindex" anywhere in
// it, letter case aside (a stored value has always been read so, with an
// agent's name before it or not: "googlebot:noindex"), or "none" as a
// directive of its own.
bool robots_noindex(std::string_view value);

// Whether the value asks for the page's links not to be followed:
// "nofollow" or "none".
bool robots_nofollow(std::string_view value);

// An SQL expression over a stored robots value (the expression `column`)
// that is true when robots_noindex is. A NULL value is no noindex.
std::string robots_noindex_sql(std::string_view column);

}  // namespace zelto
