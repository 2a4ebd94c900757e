// URL normal form and the same-site test: every address the crawler meets
// is brought into one form so one page has one address everywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelto::crawl {

// The normal form of url (resolved against base when base is given and not
// empty), or nullopt when the address cannot be crawled. Never throws.
std::optional<std::string> normalize(std::string_view url,
                                     std::optional<std::string_view> base = std::nullopt);

// True when the host of url is root_host, or "www." + root_host, or
// root_host is "www." + that host.
bool same_site(std::string_view url, std::string_view root_host);

}  // namespace zelto::crawl
