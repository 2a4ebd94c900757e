#include "net/subdomain_reading.h"

#include "core/errors.h"
#include "core/text.h"

namespace zelto::crawl::subdomain_reading {

namespace {

constexpr const char* HOST_CHARACTERS = "abcdefghijklmnopqrstuvwxyz0123456789.-";

// Letters, digits, dots and hyphens, with no empty label and no leading
// dot or hyphen.
bool plain_host(const std::string& host) {
  return host.find_first_not_of(HOST_CHARACTERS) == std::string::npos &&
         host.find("..") == std::string::npos && !host.starts_with(".") && !host.starts_with("-");
}

bool is_html(const http::Response& r) {
  std::string type = ascii_lower(r.headers.get("Content-Type").value_or(""));
  return type.find("text/html") != std::string::npos ||
         type.find("application/xhtml") != std::string::npos;
}

}  // namespace

Site site_of(const std::string& text) {
  std::string rest = strip(text);
  // A scheme only before the path: "https://" in a query names another site.
  auto scheme = rest.find("://");
  if (scheme != std::string::npos && scheme < rest.find_first_of("/?#")) {
    rest = rest.substr(scheme + 3);
  }
  rest = ascii_lower(rest.substr(0, rest.find_first_of("/?#")));
  Site s;
  auto colon = rest.rfind(':');
  if (colon != std::string::npos) {
    std::string digits = rest.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos || std::stoi(digits) < 1 ||
        std::stoi(digits) > 65535) {
      throw Error("The port in \"" + text + "\" is not a number from 1 to 65535.");
    }
    s.port = std::stoi(digits);
    rest = rest.substr(0, colon);
  }
  if (rest.starts_with("www.")) rest = rest.substr(4);
  while (rest.ends_with(".")) rest.pop_back();
  if (rest.find('.') == std::string::npos || !plain_host(rest)) {
    throw Error("The text \"" + text +
                "\" is not a site name with subdomains; give one such as example.com.");
  }
  s.name = rest;
  return s;
}

bool below(const std::string& host, const Site& site) {
  if (host == site.name || host == "www." + site.name) return false;
  if (!host.ends_with("." + site.name)) return false;
  return plain_host(host);
}

std::map<std::string, Json> candidates(const Site& site,
                                       const std::vector<std::string>& certificate_names,
                                       const std::set<std::string>& linked_hosts) {
  std::map<std::string, Json> from;
  for (const std::string& name : certificate_names) {
    if (below(name, site) && !from[name].is_array()) from[name] = Json::array({"certificate"});
  }
  for (const std::string& host : linked_hosts) {
    if (!below(host, site)) continue;
    if (!from[host].is_array()) from[host] = Json::array();
    from[host].push_back("links");
  }
  return from;
}

Json answer_record(const Site& site, const std::string& host, const Json& from,
                   const http::Response& answer) {
  Json out = Json{{"host", host}, {"status", answer.status}, {"url", answer.url}, {"from", from}};
  std::string final_host = http::host_of(answer.url);
  if (final_host == site.name || final_host == "www." + site.name) {
    out["error"] = "It redirects to " + site.name + ".";
  } else if (answer.status != 200) {
    out["error"] = "It answers with status " + std::to_string(answer.status) + ".";
  } else if (!is_html(answer)) {
    out["error"] = "It answers with no HTML page.";
  } else {
    out["html"] = true;
  }
  return out;
}

}  // namespace zelto::crawl::subdomain_reading
