#include "net/origin_robots.h"

#include <chrono>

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

OriginRobots::~OriginRobots() {
  // A reading aside ends by itself (its stop is the crawl's): waited for
  // here, so none outlives the crawl.
  for (auto& [key, reading] : reading_)
    if (reading.valid()) reading.wait();
}

void OriginRobots::keep(const std::string& key, robots::Fetched got) {
  // robots::fetch's status for no answer at all: "failed: <kind>".
  unanswered_[key] = got.status.rfind("failed", 0) == 0;
  by_origin_[key] = std::make_unique<robots::Robots>(std::move(got.rules));
}

bool OriginRobots::settle(const std::string& key, bool wait) {
  auto it = reading_.find(key);
  if (it == reading_.end()) return by_origin_.count(key) > 0;
  if (!wait && it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return false;
  robots::Fetched got = it->second.get();
  reading_.erase(it);
  keep(key, std::move(got));
  return true;
}

void OriginRobots::read_aside(const std::string& url) {
  if (!aside_) return;
  auto key = origin_key(url);
  if (!key || by_origin_.count(*key) || reading_.count(*key)) return;
  Reading reading = aside_(robots_url(split_url(url)));
  reading_[*key] = std::async(std::launch::async, std::move(reading));
}

bool OriginRobots::unreachable(const std::string& url) {
  auto key = origin_key(url);
  if (!key || !settle(*key, true)) return false;
  auto it = unanswered_.find(*key);
  return it != unanswered_.end() && it->second;
}

void OriginRobots::put(const std::string& url, robots::Robots rules) {
  if (auto key = origin_key(url))
    by_origin_[*key] = std::make_unique<robots::Robots>(std::move(rules));
}

const robots::Robots* OriginRobots::known(const std::string& url) {
  auto key = origin_key(url);
  if (!key || !settle(*key, false)) return nullptr;
  auto it = by_origin_.find(*key);
  return it == by_origin_.end() ? nullptr : it->second.get();
}

const robots::Robots& OriginRobots::for_url(const std::string& url) {
  static const robots::Robots kNothing("", true);
  auto key = origin_key(url);
  if (!key) return kNothing;
  settle(*key, true);
  auto it = by_origin_.find(*key);
  if (it != by_origin_.end()) return *it->second;
  keep(*key, read_(robots_url(split_url(url))));
  return *by_origin_[*key];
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
