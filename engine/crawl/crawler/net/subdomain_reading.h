// What the subdomain lookup reads from outside, apart from the network: the
// site text it is given, the names on a certificate and the hosts stored
// crawls link to (the candidates), and each candidate's answer (whether it
// is a site of its own).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/http.h"
#include "core/json.h"

namespace zelto::crawl::subdomain_reading {

struct Site {
  std::string name;  // the host without "www." and without the port
  int port = 0;      // 0: the scheme's own
};

// The site a text names ("example.com", "https://www.example.com:8443/a").
// Throws Error with a sentence for a text that is no site name.
Site site_of(const std::string& text);

// Whether `host` is a host name below the site, other than the site itself
// and its "www." form; wildcards and odd characters are no host to ask.
bool below(const std::string& host, const Site& site);

// Each candidate host and where it was found (["certificate"], ["links"] or
// both), from the certificate's names and the hosts linked to.
std::map<std::string, Json> candidates(const Site& site,
                                       const std::vector<std::string>& certificate_names,
                                       const std::set<std::string>& linked_hosts);

// The record of a candidate's home page answer: host, status, final url,
// from, and either "error" (a sentence) or "html" (a page of its own).
Json answer_record(const Site& site, const std::string& host, const Json& from,
                   const http::Response& answer);

}  // namespace zelto::crawl::subdomain_reading
