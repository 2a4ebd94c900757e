#include "net/site_requests.h"

#include <algorithm>
#include <cstdlib>

#include "address/url.h"
#include "net/identity.h"

namespace zelto::crawl {

TlsState& tls_state() {
  static TlsState tls;
  return tls;
}

bool try_without_alpn(const std::string& url) {
  if (tls_state().tried || url.rfind("https://", 0) != 0 || !on_crawled_site(url)) return false;
  tls_state().tried = true;
  return true;
}

void keep_without_alpn(const std::string& said) {
  tls_state().alpn = false;
  tls_state().on_switch(said);
}

std::string tls_ca_file() {
  const char* f = std::getenv("ZELTO_CA_FILE");
  return f && *f ? f : "";
}

http::ClientOptions crawl_client_options(double timeout) {
  http::ClientOptions o;
  o.timeout = timeout;
  o.user_agent = crawl_identity().ua;
  o.verify_tls = true;
  o.ca_file = tls_ca_file();
  o.alpn = tls_state().alpn;
  o.http2 = tls_state().alpn;
  o.max_redirects = 10;
  return o;
}

http::CookiePolicy no_cookies() {
  return {};
}

http::CookiePolicy site_cookies() {
  http::CookiePolicy p;
  p.keep = true;
  p.accept = [](std::string_view domain) {
    const std::string& host = crawl_identity().host;
    if (host.empty() || domain.empty()) return false;
    try {
      return same_site("http://" + std::string(domain) + "/", host);
    } catch (const UrlError&) {
      return false;
    }
  };
  return p;
}

double& site_clock() {
  static double clock = 0.0;
  return clock;
}

void polite(double rps, const std::function<void(double)>& sleep) {
  http::Timing timing = http::real_timing();
  if (sleep) timing.sleep = sleep;
  polite(rps, timing);
}

void polite(double rps, const http::Timing& timing) {
  double r = std::max(rps > 0 ? rps : 0.1, 0.1);
  double wait = site_clock() + 1.0 / r - timing.clock();
  if (wait > 0) timing.sleep(wait);
  site_clock() = timing.clock();
}

bool refused_status(int status) {
  return status == 403 || status == 429 || status == 503;
}

namespace {

http::Response get_once(const std::string& url, const SiteGet& options, bool alpn) {
  http::ClientOptions co = crawl_client_options(options.timeout);
  co.alpn = alpn;
  co.http2 = alpn;
  http::CurlClient client(co);
  http::Request request;
  request.url = url;
  request.headers = options.headers.empty() ? hdrs(url) : options.headers;
  request.secret_headers = secret_names();
  // Any header a caller adds beyond the plain ones stays with the site too.
  for (const auto& [name, value] : request.headers.items()) request.secret_headers.push_back(name);
  std::erase_if(request.secret_headers, [](const std::string& n) {
    std::string l;
    for (char c : n) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l == "user-agent" || l == "accept" || l == "accept-language";
  });
  request.timeout = options.timeout;
  request.follow_redirects = options.follow_redirects;
  request.max_body = options.max_body;
  return client.send(request);
}

}  // namespace

http::Response site_get(const std::string& url, const SiteGet& options) {
  http::Response answer = get_once(url, options, tls_state().alpn);
  if (refused_status(answer.status) && try_without_alpn(url)) {
    try {
      http::Response plain = get_once(url, options, false);
      if (!refused_status(plain.status)) {
        keep_without_alpn("the site refused the HTTP/2 connection (status " +
                          std::to_string(answer.status) +
                          ") and answered one without ALPN; the crawl goes on without ALPN");
        return plain;
      }
    } catch (const http::RequestError&) {
      // The first answer stands.
    }
  }
  return answer;
}

}  // namespace zelto::crawl
