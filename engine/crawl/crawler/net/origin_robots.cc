#include "net/origin_robots.h"

#include "address/url.h"
#include "core/errors.h"

namespace zelto::crawl {

namespace {

std::string default_port(const std::string& scheme) {
  return scheme == "https" ? "443" : scheme == "http" ? "80" : "";
}

// The robots.txt address of an origin: the address's scheme and authority
// without any user information.
std::string robots_url(const SplitUrl& parts) {
  std::string authority = parts.authority;
  if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  return parts.scheme + "://" + authority + "/robots.txt";
}

}  // namespace

std::optional<std::string> origin_key(const std::string& url) {
  try {
    SplitUrl parts = split_url(url);
    std::string host = parts.host.value_or("");
    if (parts.bracketed) host = "[" + host + "]";
    std::string port = parts.port_text.empty() ? default_port(parts.scheme) : parts.port_text;
    return parts.scheme + "://" + host + ":" + port;
  } catch (const UrlError&) {
    return std::nullopt;
  }
}

void OriginRobots::put(const std::string& url, robots::Robots rules) {
  if (auto key = origin_key(url))
    by_origin_[*key] = std::make_unique<robots::Robots>(std::move(rules));
}

const robots::Robots* OriginRobots::known(const std::string& url) const {
  auto key = origin_key(url);
  if (!key) return nullptr;
  auto it = by_origin_.find(*key);
  return it == by_origin_.end() ? nullptr : it->second.get();
}

const robots::Robots& OriginRobots::for_url(const std::string& url) {
  static const robots::Robots kNothing("", true);
  auto key = origin_key(url);
  if (!key) return kNothing;
  auto it = by_origin_.find(*key);
  if (it != by_origin_.end()) return *it->second;
  robots::Fetched got = read_(robots_url(split_url(url)));
  auto& slot = by_origin_[*key];
  slot = std::make_unique<robots::Robots>(std::move(got.rules));
  return *slot;
}

bool OriginRobots::allowed(const std::string& url, const std::string& token) {
  if (!obeyed_) return true;
  try {
    return for_url(url).allowed(url, token);
  } catch (const ParseError&) {
    return false;
  }
}

}  // namespace zelto::crawl
