#include "copy_fetch.h"

#include <arpa/inet.h>

#include <cstdlib>

#include "core/endpoints.h"
#include "core/http.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "sources/client/client.h"

namespace zelto::dataforseo {

namespace {

bool loopback_allowed() {
  const char* v = std::getenv(COPY_LOOPBACK);
  return v && std::string_view(v) == "1";
}

bool numeric(const std::string& h) {
  in_addr a4;
  in6_addr a6;
  return inet_pton(AF_INET, h.c_str(), &a4) == 1 || inet_pton(AF_INET6, h.c_str(), &a6) == 1;
}

bool loopback(const std::string& address) {
  return address.starts_with("127.") || address == "::1";
}

// The libcurl resolve entry that pins the hop's host to its checked
// addresses ("" for a numeric host, which needs none); nullopt when the
// hop may not be asked.
std::optional<std::string> checked_hop(const std::string& url) {
  crawl::SplitUrl u;
  try {
    u = crawl::split_url(url);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::string scheme = ascii_lower(u.scheme);
  if ((scheme != "http" && scheme != "https") || !u.host || u.host->empty()) return std::nullopt;
  std::string port = u.port_text.empty() ? (scheme == "https" ? "443" : "80") : u.port_text;
  const std::string& host = *u.host;
  std::vector<std::string> addrs;
  try {
    addrs = numeric(host) ? std::vector<std::string>{host} : crawl::table_resolve(host);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (addrs.empty()) return std::nullopt;
  std::string joined;
  for (const auto& a : addrs) {
    if (crawl::inward_address(a) && !(loopback(a) && loopback_allowed())) return std::nullopt;
    joined += (joined.empty() ? "" : ",") + (a.find(':') != std::string::npos ? "[" + a + "]" : a);
  }
  return numeric(host) ? "" : host + ":" + port + ":" + joined;
}

}  // namespace

std::optional<CopyPage> fetch_copy(const std::string& url) {
  http::ClientOptions o;
  o.ca_file = ca_file();
  http::CurlClient client(o);
  std::string at = url;
  for (int hop = 0; hop <= COPY_HOPS; ++hop) {
    auto pin = checked_hop(at);
    if (!pin) return std::nullopt;
    http::Request q;
    q.url = at;
    q.follow_redirects = false;
    q.headers.set("User-Agent", crawl::user_agent_text());
    q.idle_timeout = COPY_WAIT;
    q.timeout = COPY_WAIT * 3;
    q.max_body = COPY_BYTES;
    q.truncate_body = true;
    if (!pin->empty()) q.resolve = {*pin};
    http::Response a;
    try {
      a = client.send(q);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (a.status >= 300 && a.status < 400) {
      auto to = a.headers.get("Location");
      if (!to || to->empty()) return std::nullopt;
      at = http::resolve_location(at, *to);
      continue;
    }
    if (a.status < 200 || a.status >= 300) return std::nullopt;
    CopyPage page;
    page.body = std::move(a.body);
    for (const auto& v : a.headers.get_all("X-Robots-Tag"))
      page.robots += (page.robots.empty() ? "" : ", ") + v;
    page.content_type = a.headers.get("Content-Type").value_or("");
    return page;
  }
  return std::nullopt;
}

}  // namespace zelto::dataforseo
