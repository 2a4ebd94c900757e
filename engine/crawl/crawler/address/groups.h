// Address groups: the shape of an address's path, with the parts that vary
// from page to page replaced by wildcards, so that pages of one template
// share one group: /blog/first-post and /blog/second-post are both
// /blog/*, /2024/05/slug is /{n}/{n}/*.
//
// Only the path and whether there is a query count: the host, port,
// scheme, fragment and query values play no part. The first segment of a
// path of two or more segments stands verbatim unless it is all digits;
// later segments become "{n}", "page" or "*".
#pragma once

#include <string>
#include <string_view>

#include "url.h"

namespace zelto::crawl {

// The address group of url; throws UrlError for an address that cannot be
// split (a broken bracketed host). An empty text gives "/".
std::string address_group(std::string_view url);
// The address group of an address already split.
std::string address_group(const SplitUrl& parts);

// True when text is not empty and every character is a Unicode digit
// (numeric type Decimal or Digit: other scripts' digits, superscripts).
bool all_digits(std::string_view text);

}  // namespace zelto::crawl
