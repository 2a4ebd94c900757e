// A site whose files no link reaches: fonts and images that only its
// stylesheets name (through url() and @import), pages that only hreflang
// and AMP alternates name, and addresses on a former host that a rewrite
// rule brings in from each place the crawl meets addresses. Each case names
// the path that a crawl must fetch, once.
#pragma once

#include <string>
#include <vector>

#include "fixture_server.h"

namespace zelto::testkit {

struct UnlinkedFile {
  std::string path;  // what the crawl must ask for, once
  const char* how;   // what names it
};

// Reached through stylesheets and alternates alone.
const std::vector<UnlinkedFile>& unlinked_files();

// Reached only when the rule of former_host_rule() is given: a page link,
// a redirect, an alternate, a seed and a sitemap entry on the former host.
const std::vector<UnlinkedFile>& former_host_files();

// The former host: "localhost" on the server's port.
std::string former_origin(const FixtureServer& server);
// The --rewrite rule mapping the former host onto the server.
std::string former_host_rule(const FixtureServer& server);
// The seed file's one line: the former host's seeded page.
std::string former_seed(const FixtureServer& server);

// Serves the site: a home page, its stylesheets, alternates and the files
// they name, and robots.txt with a sitemap that lists a former-host page.
void serve_unlinked_site(FixtureServer& server);

}  // namespace zelto::testkit
