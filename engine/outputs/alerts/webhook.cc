// One JSON post to a webhook address. The address is a secret: it goes to
// http(s) only, no redirect is followed (a hop could carry it elsewhere),
// and no message made here holds it.
#include "alerts.h"
#include "core/http.h"
#include "core/text.h"

namespace zelto::alerts {

namespace {

bool web_address(const std::string& address) {
  std::string low = ascii_lower(address.substr(0, 8));
  return low.starts_with("http://") || low.starts_with("https://");
}

// A failure of the transport in words, by its kind only: the client's own
// text names the host and port.
std::string transport_failure(const std::string& kind) {
  if (kind == "ConnectTimeout" || kind == "ReadTimeout") {
    return "The webhook did not answer within 5 seconds; check that its service is up.";
  }
  if (kind == "TLSError" || kind == "CertificateError") {
    return "The webhook's secure connection failed (" + kind +
           "); check the address's certificate.";
  }
  if (kind == "InvalidURL") return "The webhook address is not a valid address; set it again.";
  return "The webhook could not be reached (" + kind + "); check the address and the network.";
}

}  // namespace

Json post_event(const std::string& address, const std::string& body) {
  if (!web_address(address)) {
    return {{"error", "The webhook address is not an http or https address; set it again."}};
  }
  http::Request req;
  req.method = "POST";
  req.url = address;
  req.headers.set("Content-Type", "application/json");
  req.body = body;
  req.follow_redirects = false;
  req.idle_timeout = WEBHOOK_WAIT;
  req.timeout = 60;
  try {
    http::CurlClient client;
    http::Response r = client.send(req);
    if (r.status >= 200 && r.status <= 299) return {{"status", r.status}};
    if (r.status >= 300 && r.status <= 399) {
      return {{"error", "The webhook answered with a redirect (HTTP " + std::to_string(r.status) +
                            "), which Zelto does not follow; set the final address."}};
    }
    return {{"error", "The webhook answered HTTP " + std::to_string(r.status) + "."}};
  } catch (const http::RequestError& e) {
    return {{"error", transport_failure(e.kind())}};
  } catch (const std::exception&) {
    return {{"error", "The webhook post failed; check the address and the network."}};
  }
}

}  // namespace zelto::alerts
