// Addresses that a crawler once rewrote into others, and redirects that
// led it astray: each case is what a page links to (or a redirect names)
// and the one request target the server must see for it.
#pragma once

#include <string>
#include <vector>

#include "fixture_server.h"

namespace zelto::testkit {

struct HostileAddress {
  std::string href;    // as the page links it
  std::string target;  // the request the server must get, and the only one
  const char* what;
};

// Links whose server answers only at the exact target.
const std::vector<HostileAddress>& hostile_links();

// Redirects that must all lead to REDIRECT_TARGET, requested once.
struct HostileRedirect {
  std::string path;      // the address that redirects
  std::string location;  // its Location; "{host}" stands for the server's host and port
  const char* what;
};
const std::vector<HostileRedirect>& hostile_redirects();

// The one path every redirect leads to.
inline constexpr const char* REDIRECT_TARGET = "/target";

// Serves a start page "/" that links to every link case and every
// redirect, a page at each target, and the redirects. Any other address
// answers 404, so a request that was rewritten shows as a failure.
void serve_hostile_addresses(FixtureServer& server);

}  // namespace zelto::testkit
