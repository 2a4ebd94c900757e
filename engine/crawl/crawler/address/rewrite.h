// The user's rewrite rules and lower-casing of page addresses, and `moved`,
// which brings page addresses of a former host into the crawled site.
#pragma once

#include <string>
#include <string_view>

namespace zelto::crawl {

// Applies every rule of OPTS.rewrite in order, each to the previous
// result, replacing every match (re.sub semantics). An address longer than
// the pattern search cap is left as it is; a rule whose replacement cannot
// be expanded is passed over, so a crawl never stops on one.
std::string rewrite_address(std::string_view address);

// The whole address in lower case (full Unicode mapping; "%2F" becomes "%2f").
std::string fold_case(std::string_view address);

// For a page address off the crawled site: its rewritten form when that
// lies inside the site, else the address unchanged. Never lower-cases.
std::string moved(std::string_view u, std::string_view kind, std::string_view root_host);

}  // namespace zelto::crawl
