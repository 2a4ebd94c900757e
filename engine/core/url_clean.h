// An address without its campaign tags: every query parameter whose name,
// in lower case, begins with "utm_" removed. The other parameters keep
// their order and blank values and are written back in form encoding (a
// space as "+", every byte but letters, digits and "_.-~" as %XX); the
// text before the query and the fragment stay as written, but for what the
// standard splitter does to every address: leading control characters and
// spaces dropped, tab, CR and LF removed, the scheme in lower case. The
// paid search source and the AI answer checks compare cited addresses in
// this form; cleaning a cleaned address changes nothing.
//
//   clean_url("https://e.com/a?utm_source=x&q=a b#top")  // "https://e.com/a?q=a+b#top"
//   clean_url("https://e.com/a?utm_source=x")            // "https://e.com/a"
#pragma once

#include <string>
#include <string_view>

namespace zelto {

std::string clean_url(std::string_view url);

}  // namespace zelto
