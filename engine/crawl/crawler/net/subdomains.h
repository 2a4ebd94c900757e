// "subdomains <site>": the subdomains of a site for the New Crawl sheet.
// Candidates come from two places: the names on the certificate the site
// shows over TLS, and the hosts that the stored crawls of the site link to.
// Each candidate's home page is asked once (a time limit per request, all
// at once on one loop); "sites" are the candidates that answer with an HTML
// page of their own, "others" the rest (APIs, staging, admin, no answer, or
// a redirect back to the site).
//
// The resolve table of ZELTO_FETCH_RESOLVE ("host:port:address" entries)
// and the certificate file of ZELTO_CA_FILE apply, as for the crawl.
#pragma once

#include <filesystem>
#include <string>

namespace zelto::crawl {

// The answer of the engine host's "subdomains" word for `site` (a name such
// as example.com, or an address), as JSON text; the stored crawls of the
// site are looked for in `runs`. Throws Error with a sentence for a text
// that is no site name.
std::string subdomains(const std::string& site, const std::filesystem::path& runs);

}  // namespace zelto::crawl
