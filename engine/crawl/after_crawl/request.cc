// One paced GET whose every outcome, failures included, comes back as a
// probe result.
#include "after_crawl.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"

namespace zelto::fetch {

namespace {

constexpr std::size_t kMessageCut = 120;

bool redirect_status(int s) {
  return s == 301 || s == 302 || s == 303 || s == 307 || s == 308;
}

std::string media_type(const std::string& header) {
  return lower(strip(header.substr(0, header.find(';'))));
}

// The error's kind, ": " and the first 120 characters of its message.
ProbeResult failed(const std::string& kind, const std::string& message) {
  ProbeResult r;
  std::u32string m = to_u32(repair_utf8(message));
  if (m.size() > kMessageCut) m.resize(kMessageCut);
  r.body = kind + ": " + from_u32(m);
  return r;
}

}  // namespace

ProbeResult disallowed() {
  ProbeResult r;
  r.status = -1;
  r.body = std::string(DISALLOWED);
  return r;
}

ProbeResult get(http::Client& client, Polite& p, const std::string& url, bool follow,
                const std::string& ua) {
  try {
    p.wait(url);
  } catch (const Error& e) {
    // An address that cannot be split is kept as a failed request: the
    // other requests of the step still go out.
    return failed("InvalidURL", e.what());
  }
  try {
    http::Request req;
    req.url = url;
    req.follow_redirects = follow;
    req.max_body = CAP;
    req.truncate_body = true;
    if (!ua.empty()) {
      req.headers.set("User-Agent", ua);
      req.headers.set("Accept", std::string(crawl::ACCEPT_HTML));
    }
    http::Response resp = client.send(req);
    ProbeResult r;
    r.status = resp.status;
    auto location = resp.headers.get("Location");
    if (redirect_status(resp.status) && location) {
      auto n = crawl::normalize(*location, url);
      r.redirect = n && !n->empty() ? *n : *location;
    } else if (resp.url != url) {
      r.redirect = resp.url;
    }
    r.full_ctype = resp.headers.get("Content-Type").value_or("");
    r.ctype = media_type(r.full_ctype);
    r.body = std::move(resp.body);
    return r;
  } catch (const http::RequestError& e) {
    return failed(e.kind(), e.what());
  } catch (const std::exception& e) {
    return failed("Error", e.what());
  }
}

}  // namespace zelto::fetch
