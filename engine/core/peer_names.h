// The host names a TLS server's certificate is made out to: the DNS names
// of its subject alternative names, read from one handshake. The New Crawl
// sheet takes them as candidate subdomains of a site.
#pragma once

#include <string>
#include <vector>

namespace zelto::http {

struct PeerNamesOptions {
  double timeout = 8;                // seconds for the connection and the handshake
  std::vector<std::string> resolve;  // "host:port:address" entries, as Request::resolve
};

// The lower-case DNS names of the certificate the server at host:port shows
// (wildcards such as "*.example.com" included as written). The certificate
// is read, not trusted: its names are only candidates for later requests.
// Throws RequestError when no TLS connection can be made.
std::vector<std::string> peer_certificate_names(const std::string& host, int port,
                                                const PeerNamesOptions& options = {});

// The DNS names of a PEM certificate's subject alternative names; none for
// a text that holds no certificate.
std::vector<std::string> certificate_dns_names(const std::string& pem);

}  // namespace zelto::http
