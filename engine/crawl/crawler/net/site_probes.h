// Probes of the start address made once at the start of a crawl: its TLS
// certificate and protocols, and its plain-http variant. Each stores one
// row in the `probes` table.
#pragma once

#include <string>

#include "../store/store.h"

namespace zelto::crawl {

// For an https start address: three TLS connections to its host (port from
// the address, else 443; 10 s each; SNI set) — verified, unverified, and
// limited to TLS 1.0/1.1 at the lowest security level — stored as one row
// (purpose "tls", status 1, body a JSON object: verify / verify_error,
// protocol, not_before, not_after / cert_error, old / old_error). Does
// nothing for any other address. Verification uses tls_ca_file() when set.
void probe_tls(Store& st, const std::string& start);

// For an https start address: asks its http:// form once, not following a
// redirect, paced with polite(rps), and stores the answer as a row with the
// purpose "http variant of the start URL" (status, redirect_to = the
// resolved Location, content type, at most 256 KiB of body), or status 0
// and the purpose followed by ", failed: " and the error's kind.
void probe_http(Store& st, const std::string& start, double rps = 3.0);

}  // namespace zelto::crawl
