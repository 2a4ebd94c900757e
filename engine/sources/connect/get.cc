// The one way the connections actions read an outside service's JSON API:
// one GET, exactly the caller's headers, redirects followed. Credentials
// ride in the caller's headers; no failure text holds the address.
#include "connect.h"
#include "core/json.h"
#include "sources/client/client.h"

namespace zelto::connect {

Json get(const std::string& url, const http::Headers& headers, double timeout) {
  http::Request q;
  q.url = url;
  q.headers = headers;
  q.follow_redirects = true;
  http::Response a = sources::fetch(q, timeout);
  return loads(a.body);
}

}  // namespace zelto::connect
