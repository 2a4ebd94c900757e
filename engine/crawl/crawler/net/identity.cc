#include "net/identity.h"

#include "address/url.h"
#include "common/constants.h"

namespace zelto::crawl {

Identity& crawl_identity() {
  static Identity req = [] {
    Identity r;
    r.ua = user_agent_text();
    return r;
  }();
  return req;
}

bool on_crawled_site(std::string_view url) {
  const Identity& req = crawl_identity();
  if (req.host.empty()) return false;
  auto normal = normalize(url);
  if (!normal) return false;
  try {
    return same_site(*normal, req.host);
  } catch (const UrlError&) {
    return false;
  }
}

http::Headers hdrs(std::optional<std::string_view> url, const HeaderList& more) {
  const Identity& req = crawl_identity();
  http::Headers h;
  h.set("User-Agent", req.ua);
  for (const auto& [k, v] : more) h.set(k, v);
  if (url && !req.secret.empty() && on_crawled_site(*url) &&
      (req.site.empty() || site_key(*url) == req.site)) {
    for (const auto& [k, v] : req.secret) h.set(k, v);
  }
  return h;
}

std::vector<std::string> secret_names() {
  std::vector<std::string> names;
  for (const auto& item : crawl_identity().secret) names.push_back(item.first);
  return names;
}

}  // namespace zelto::crawl
