// Is this computer online? Asked when many requests in a row get no
// answer, to tell a site that stopped answering from a lost connection.
#pragma once

#include <string>
#include <string_view>

namespace zelto::crawl {

// True when a TCP connection to one of the well-known addresses of
// ZELTO_ONLINE_HOSTS ("host:port" entries separated by blanks or commas;
// by default "1.1.1.1:443 8.8.8.8:443 9.9.9.9:443") opens within timeout
// seconds. Never throws.
bool internet_up(double timeout = 3);

// The reason told for a request that got no answer, from its error text.
std::string zelto_access_reason(std::string_view why);

}  // namespace zelto::crawl
