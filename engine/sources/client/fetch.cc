// One outside exchange with its limits set in libcurl: the whole exchange
// (every redirect hop included) ends at its deadline, and each connect or
// wait for data at 30 seconds, so no thread is needed to give up on it.
#include <cstdio>

#include "client.h"
#include "core/endpoints.h"

namespace zelto::sources {

namespace {

std::string general_number(double secs) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", secs);
  return buf;
}

}  // namespace

GoogleTimeout::GoogleTimeout(double secs)
    : http::RequestError("GoogleTimeout", "no whole answer in " + general_number(secs) + " s") {}

HttpStatusError::HttpStatusError(int status, std::string body)
    : http::RequestError("HTTPError",
                         "The service answered with the status " + std::to_string(status) + "."),
      status(status),
      body(std::move(body)) {}

http::Response fetch(const http::Request& req, double secs) {
  http::ClientOptions options;
  options.ca_file = ca_file();
  options.timeout = secs;
  http::CurlClient client(options);
  http::Request q = req;
  q.timeout = secs;
  q.idle_timeout = std::min(secs, WAIT_CAP);
  auto deadline = monotonic() + secs;
  q.should_stop = [deadline, outer = req.should_stop] {
    return monotonic() >= deadline || (outer && outer());
  };
  http::Response a;
  try {
    a = client.send(q);
  } catch (const http::RequestError& e) {
    if (e.kind() == "Stopped" && monotonic() >= deadline) throw GoogleTimeout(secs);
    throw;
  }
  if (a.status >= 400) throw HttpStatusError(a.status, std::move(a.body));
  return a;
}

}  // namespace zelto::sources
