// Failure classes of the error texts the crawl's external link check
// stores, and the host of a target.
#include <algorithm>

#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "external.h"

namespace zelto::checks::external_group {

const std::vector<std::string> DNS = {"nodename nor servname",
                                      "name or service not known",
                                      "getaddrinfo",
                                      "no address associated",
                                      "temporary failure in name resolution",
                                      "name resolution"};
const std::vector<std::string> TLS = {"ssl", "certificate", "tls"};

namespace {

// Plain substring search that respects case, so the caller must lower the text first.
bool has_any(const std::string& text, const std::vector<std::string>& phrases) {
  return std::any_of(phrases.begin(), phrases.end(),
                     [&](const std::string& p) { return text.find(p) != std::string::npos; });
}

}  // namespace

std::string failure(std::string_view error) {
  const std::string t = ascii_lower(error);
  // The DNS list must be tried first: "SSL connect: getaddrinfo failed" holds phrases of both
  // lists and is classed as "dns".
  if (has_any(t, DNS)) return "dns";
  if (has_any(t, TLS)) return "tls";
  return "other";
}

// Gives "" for a URL that cannot be split or has no host, so callers need no try block. outage()
// then counts all such URLs as one host.
std::string host(std::string_view url) {
  try {
    return crawl::split_url(url).host.value_or("");
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace zelto::checks::external_group
