// The check of the links to other sites: every distinct off-site link
// target is asked once (HEAD, then GET when the HEAD is 400 or more), its
// redirects followed by hand up to a limit, and the outcome kept as one
// row of the table `external`. Requests to one host name start at least
// per_host seconds apart. A target whose host resolves to a loopback,
// private, link-local or unique-local address is not asked unless the
// crawled site itself lives at such an address; its row says "NotAsked".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../store/store.h"
#include "core/http_async.h"

namespace zelto::crawl {

// The addresses of a host name (numeric text). Throws http::RequestError
// ("ConnectError", with the resolver's words) when it has none.
using Resolver = std::function<std::vector<std::string>(const std::string& host)>;
std::vector<std::string> system_resolve(const std::string& host);

// The system resolver behind the table in ZELTO_EXTERNAL_RESOLVE, for tests
// and the demo: "host:address[,address…]" entries separated by white space,
// the address "none" for a name that does not resolve. A listed host is
// answered from the table without asking any resolver.
std::vector<std::string> table_resolve(const std::string& host);

// True for loopback, private, link-local and unique-local addresses.
bool inward_address(const std::string& address);

struct ExternalOptions {
  double per_host = 1.0;  // seconds between the starts of two requests to one host
  int workers = 8;        // addresses in progress at once
  int hops = 10;          // redirects followed per address
  double timeout = 15;
  http::Timing timing = http::real_timing();
  Resolver resolve = table_resolve;
};

// Asks the external addresses of the crawl that have no row yet, keeps the
// rows of those asked before that are still linked, commits once at the
// end and prints its start, "@EXT" and end lines. stop is read before
// every request; a stopped address gets no row.
void check_external(Store& st, const std::string& root_host, std::function<bool()> stop = {},
                    const ExternalOptions& o = {});

}  // namespace zelto::crawl
