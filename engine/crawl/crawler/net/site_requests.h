// Requests to the crawled site outside the page fetcher (robots.txt,
// sitemaps, probes): the crawl's TLS settings with the fallback without
// ALPN, the one pacing clock every request to the site stamps, the cookie
// policies, and the blocking site_get.
#pragma once

#include <functional>
#include <string>

#include "core/http.h"
#include "core/http_async.h"

namespace zelto::crawl {

// The crawl's TLS state. `alpn` is false once the crawl uses connections
// without ALPN (some bot filters refuse the HTTP/2 hello of a crawler and
// let a plain one through); `tried` is true once that fallback was asked.
struct TlsState {
  bool alpn = true;
  bool tried = false;
  std::function<void(const std::string& said)> on_switch = [](const std::string&) {};
};
TlsState& tls_state();

// True, once per crawl, when a refused answer of url is worth asking again
// over a connection without ALPN: url is an https address of the crawled
// site and the fallback was not tried yet. Marks it tried.
bool try_without_alpn(const std::string& url);
// The crawl keeps to connections without ALPN from now on; tls_state().on_switch
// is told why.
void keep_without_alpn(const std::string& said);

// The CA bundle the crawl verifies against: the file named by ZELTO_CA_FILE,
// or the system bundle when it is unset.
std::string tls_ca_file();

// Client options of the crawl: the crawl's User-Agent, certificate
// verification against tls_ca_file(), ALPN as tls_state() says, the given time-out.
http::ClientOptions crawl_client_options(double timeout);

// A cookie policy that keeps no cookie, so a client sends none.
http::CookiePolicy no_cookies();
// A cookie policy that keeps the crawled site's cookies for the crawl and
// no other host's.
http::CookiePolicy site_cookies();

// The monotonic time of the latest request to the crawled site (0 before
// any), shared by every path that paces itself against the site.
double& site_clock();
// Sleeps until 1/rps seconds (rps below 0.1 counts as 0.1) have passed
// since SITE_CLOCK, then stamps SITE_CLOCK with the current time.
void polite(double rps, const std::function<void(double)>& sleep = {});
// The same on the given clock and sleep.
void polite(double rps, const http::Timing& timing);

// True for the answers a site gives a crawler it refuses.
bool refused_status(int status);

struct SiteGet {
  http::Headers headers;  // empty: hdrs(url)
  double timeout = 20;
  bool follow_redirects = true;
  std::size_t max_body = 32u << 20;
};

// One blocking GET with the crawl's TLS settings. Secret headers never
// follow a redirect to another host. A 403, 429 or 503 of an https address
// of the crawled site is asked once more over a connection without ALPN
// when the crawl has not tried that yet; when that answer is not refused,
// the crawl keeps the fallback (tls_state().on_switch is told) and it is returned.
// Request errors reach the caller.
http::Response site_get(const std::string& url, const SiteGet& options = {});

}  // namespace zelto::crawl
