// URL text as the group's URL and link rules read it: the generic split
// (scheme, authority, path, query, fragment), the query as decoded pairs,
// percent-decoding, and the path's segments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelto::checks::indexation {

struct UrlParts {
  std::string scheme;  // lower case, "" when none
  std::string netloc;  // what follows "//" up to "/", "?" or "#"
  std::string path;
  std::string query;
  std::string fragment;
};

// The generic split of url, as core's splitter gives it (core/url_split.h:
// leading C0 controls and blanks dropped, every tab, carriage return and
// line feed removed). Nothing when the authority cannot be split: an
// unmatched square bracket, a bracketed host that is neither IPv6 nor
// IPvFuture, or a non-ASCII authority whose compatibility form holds "/",
// "?", "#", "@" or ":".
std::optional<UrlParts> urlsplit(std::string_view url);

// Percent-escapes decoded: runs of %XX bytes read as UTF-8 (ill-formed
// sequences give U+FFFD); a "%" without two hex digits stays. With plus,
// "+" is a blank first.
std::string pct_decode(std::string_view s, bool plus = false);

using Pairs = std::vector<std::pair<std::string, std::string>>;
// The query of u as (name, value) pairs in order, split at "&" only, empty
// pieces dropped, "+" a blank, names and values decoded.
Pairs qs(std::string_view u);

// The path split at "/", empty pieces dropped.
std::vector<std::string> segs(std::string_view u);

// Every character a decimal or other digit (Unicode).
bool all_digits(std::string_view s);

// Segments, not all digits, that occur more than once, sorted.
std::vector<std::string> repeated(std::string_view u);
// "path repeats /a/b/" for the shortest, leftmost run of segments written
// twice in a row (not all digits), "" when none.
std::string rep_path(std::string_view u);
// The href holds characters outside ASCII in its path, query or fragment
// (anywhere, when it cannot be split); mailto:, tel:, javascript: and
// data: links never.
bool raw_non_ascii(const std::string& h);

}  // namespace zelto::checks::indexation
