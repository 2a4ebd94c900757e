// The HTTP Link header: a value split into its entries, each a target and
// its parameters ("<https://a.test/de/>; rel=alternate; hreflang=de").
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelto {

// The target as written between the angle brackets, and the parameters by
// lower-case name (the first of a repeated name wins; quotes removed).
using LinkEntry = std::pair<std::string, std::map<std::string, std::string>>;

// The entries of one Link header value, in order; text that is not an entry
// is passed over.
std::vector<LinkEntry> parse_link_header(std::string_view value);

}  // namespace zelto
