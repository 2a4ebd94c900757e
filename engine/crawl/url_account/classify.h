// URL classification: the URL kind and subkind of every URL a crawl meets,
// the folder of a URL, and the module's tables.
//
//   classify("https://e.com/a//b", "html", 2)      // {"broken", "slash"}
//   classify("https://e.com/x/Logo.PNG", "resource", 1)  // {"images", "png"}
//   folder("https://e.com/en/blog/post")           // "/en/blog/"
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/regex.h"

namespace zelto::acct {

// The nine URL kinds in report order.
extern const std::vector<std::string> ORDER;
extern const std::set<std::string> IMAGES, FILES, DOCS, MEDIA;
extern const Regex EXT, CMS_MEDIA, SPACE_END, DOUBLE_ENC, SESSION, REPEAT, CAL_QUERY, ASSET_ROOT;
// The first depth of the "10-19" band.
constexpr long long DEEP = 10;
// REPEAT is a back-reference pattern: only this much of a path is searched.
constexpr std::size_t REPEAT_SPAN = 2048;

// (kind, subkind) of u. kind "html" selects the page rules, anything else
// the resource rules. Throws zelto::Error for an address the standard
// splitter cannot split.
std::pair<std::string, std::string> classify(std::string_view u, std::string_view kind,
                                             long long depth);
// The same from an already split path and query (and the whole text for
// session ids), for callers that hold the split.
std::pair<std::string, std::string> classify_parts(std::string_view u, std::string_view path,
                                                   std::string_view query, std::string_view kind,
                                                   long long depth);

// "/" or "/" and one or two path segments, each followed by "/".
std::string folder(std::string_view u);
std::string folder_of_path(std::string_view path);

// True when every code point of s is a decimal digit (Unicode digits
// count) and s is not empty.
bool all_digits(std::string_view s);

}  // namespace zelto::acct
