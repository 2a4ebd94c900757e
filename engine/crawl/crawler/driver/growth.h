// Growth keys, trap flags and growth patterns: how the crawl watches where
// new addresses keep coming from, and notices crawl traps (calendars,
// repeating folders, session identifiers, endless parameters).
//
//   grow_key("https://e.com/static/js/app.3f2a.js", "resource") == "/static/js/*.js"
//   grow_flags("https://e.com/a/b/a/c/a", 1, true)              == {"repeating"}
//   grow_pattern("/blog/*", "html", {})  == R"(^https?://[^/]+/blog/[^/]+(?:[?#]|$))"
//
// Patterns are searched on at most the first kSearchCap bytes of an
// address, under the engine's match limit (see pattern_search.h).
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../address/url.h"
#include "core/regex.h"

namespace zelto::crawl {

// Generic asset folders: a file key under one of them keeps two folders.
extern const std::vector<std::string> STUB_FOLDERS;

// A file extension of two to five letters or digits at the end of a name.
extern const Regex GROW_EXT;

// A trap pattern: its flag word, its compiled form and its text as shown
// to the user.
struct Trap {
  std::string flag;
  Regex pattern;
  std::string text;
};

// "repeating", "calendar", "session", in this order.
extern const std::vector<Trap> TRAPS;

// The growth key: the address group for a page (kind "html"), else the
// first one or two folders, "*" and the lower-case file extension. Throws
// UrlError for an address that cannot be split.
std::string grow_key(std::string_view u, std::string_view kind);
std::string grow_key(const Address& a, std::string_view kind);

// The trap flags of an address; "calendar", "parameters", "deep" and
// "long" only for pages. Throws UrlError for an address that cannot be split.
std::set<std::string> grow_flags(std::string_view u, long long depth, bool page = true);
std::set<std::string> grow_flags(const Address& a, long long depth, bool page = true);

// A pattern, anchored at the start of the address, that matches the
// addresses of a growth key; a "repeating" or "session" flag gives that
// trap's own pattern.
std::string grow_pattern(std::string_view key, std::string_view kind,
                         const std::set<std::string>& flags);

}  // namespace zelto::crawl
