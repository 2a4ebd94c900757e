// The site's access headers for the render's own requests: the allow-list
// header and the site access stored for the site (extra headers, cookies,
// a user and password), both read from the secret store in this process
// and handed to the browser program on its standard input only.
#include "zelto_access.h"
#include "zelto_render.h"

namespace zelto::render {

Json site_headers(const std::string& root_host) {
  Json h = Json::object();
  if (root_host.empty()) return h;
  for (const auto& [name, value] : access::site_access_headers(root_host)) h[name] = value;
  if (auto allow = access::allowlist_header(root_host)) h[allow->first] = allow->second;
  return h;
}

}  // namespace zelto::render
