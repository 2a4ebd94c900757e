// The site's access headers for the render's own requests: the allow-list
// header and the site access stored for the site (extra headers, cookies,
// a user and password), both read from the secret store in this process
// and handed to the browser program on its standard input only.
#include "crawl/access/access.h"
#include "crawl/crawler/crawler.h"
#include "render.h"

namespace zelto::render {

Json site_headers(const std::string& root_host, const std::string& url) {
  Json h = Json::object();
  if (root_host.empty()) return h;
  // A site on its own port keeps its access under "host:port"; looking it
  // up by the bare host would render its pages without it.
  const std::string site = crawl::site_key(url);
  const std::string key = site.empty() ? root_host : site;
  for (const auto& [name, value] : access::site_access_headers(key)) h[name] = value;
  if (auto allow = access::allowlist_header(root_host)) h[allow->first] = allow->second;
  return h;
}

}  // namespace zelto::render
