// Names and windows the sources share: the reporting window of dates, short
// safe names for replay files, and the bare host of an address.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelto::sources {

// (start, end) as "YYYY-MM-DD": `days` days, both ends included, ending two
// days before today in the computer's local time zone.
std::pair<std::string, std::string> dates(int days);

// ASCII letters and digits, each other run as one "-", cut at 80
// characters, then "-" trimmed from both ends (so it may be empty).
std::string safe(std::string_view s);

// safe() of the address's path, or "home" when that is empty.
std::string page_name(std::string_view u);

// The site an address names, as every module names it (core/site.h):
// "HTTPS://WWW.Example.com:8080/a" gives "example.com:8080"; user
// information, the usual ports and a trailing dot do not count, other
// ports and subdomains do. Text that names no site comes back trimmed and
// in lower case.
std::string bare_host(std::string_view u);

// The names joined by `sep` ("" for none).
std::string join(const std::vector<std::string>& names, std::string_view sep);

}  // namespace zelto::sources
