// One conversation with the MCP server: the headers of each message, the
// session id the server hands out, redirects followed by hand (301, 302 and
// 303 as a GET, without Authorization on another host), and every failure
// worded as one sentence.
#include <cstdlib>

#include "core/endpoints.h"
#include "core/text.h"
#include "sources/client/source_store.h"
#include "zodaduv.h"

namespace zelto::zodaduv {

namespace {

constexpr double WAIT = 60;  // seconds of one connect or one wait for data
// Redirects followed for one message. Hops 0 to 4 are followed; at hop 5 the redirect answer
// itself is returned, and post words its 3xx status as a failure.
constexpr int HOPS = 5;
constexpr std::size_t ERROR_CHARS = 200;
constexpr const char* BUILT_IN = "https://mcp.seogets.com/mcp";

// An empty variable counts as unset, so it falls back to the built-in address.
std::string url_at_load() {
  const char* v = std::getenv("ZELTO_ZODADUV_MCP");
  return v && *v ? std::string(v) : std::string(BUILT_IN);
}

// The failures of a request that never reached the server.
bool unreachable(const http::RequestError& e) {
  const std::string& k = e.kind();
  return k == "ConnectError" || k == "ConnectTimeout" || k == "TLSError" ||
         k == "CertificateError" || k == "InvalidURL";
}

// The scheme, host and any port in lower case, without path or query. Two addresses that differ
// only in scheme or port therefore count as different origins, which also drops the key on a step
// from https to http. Text without "://" is compared whole.
std::string origin_of(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  auto end = url.find_first_of("/?#", scheme + 3);
  return ascii_lower(url.substr(0, end));
}

std::string text_of(const Json& v) {
  return v.is_string() ? v.get<std::string>() : dumps(v);
}

bool is_set(const Json& v) {
  return sources::is_set(v);
}

// Sends one message, following 301, 302 and 303 with a GET of the new
// address; the final answer whatever its status.
http::Response exchange(http::Request req) {
  http::CurlClient client({.ca_file = ca_file()});
  const std::string first = origin_of(req.url);
  for (int hop = 0;; ++hop) {
    http::Response a;
    try {
      a = client.send(req);
    } catch (const http::RequestError& e) {
      // Only connection failures become a sentence for the user; other request errors, such as a
      // wait that ran out after connecting, pass on unchanged.
      if (unreachable(e)) throw Fail("SEO Gets cannot be reached: " + e.kind() + ".");
      throw;
    }
    bool moved = a.status == 301 || a.status == 302 || a.status == 303;
    auto to = a.headers.get("Location");
    if (!moved || !to || hop >= HOPS) return a;
    // Location may be relative, so it is resolved against the address just asked, not the first
    // one.
    req.url = http::resolve_location(req.url, *to);
    req.method = "GET";
    req.body.clear();
    req.headers.remove("Content-Type");
    // The comparison is with the first address, not the previous hop. Once removed, the header
    // stays off, even if a later hop leads back to the first host.
    if (origin_of(req.url) != first) req.headers.remove("Authorization");
  }
}

}  // namespace

const std::string URL = url_at_load();

std::string key() {
  const char* v = std::getenv("ZELTO_ZODADUV_KEY");
  if (v && *v) return v;
  return sources::keychain(KEYCHAIN).value_or("");
}

// A key passed in wins over the saved one. Without any key the constructor throws, so no request
// is ever sent with an empty bearer token.
Session::Session(std::string k_in) : k(std::move(k_in)) {
  if (k.empty()) k = key();
  if (k.empty()) throw Fail("No SEO Gets MCP key saved.");
}

Json Session::post(const std::string& method, const std::optional<Json>& params, bool notify) {
  Json msg{{"jsonrpc", "2.0"}, {"method", method}};
  if (params) msg["params"] = *params;
  // Ids count up from 1 within the session. A notification carries no id, which in JSON-RPC means
  // that no reply is expected, and it leaves the counter alone.
  if (!notify) msg["id"] = ++n;
  http::Request req;
  req.method = "POST";
  req.url = URL;
  // Redirects are left to exchange, which decides at each hop whether the key may go along.
  req.follow_redirects = false;
  // The whole request may take a day, while a silence of WAIT seconds ends it, so a long event
  // stream can run on as long as data keeps arriving.
  req.timeout = 24 * 3600;
  req.idle_timeout = WAIT;
  req.body = dumps(msg);
  req.headers.add("Content-Type", "application/json");
  req.headers.add("Accept", "application/json, text/event-stream");
  req.headers.add("Authorization", "Bearer " + k);
  req.headers.add("User-Agent", "ZeltoSEOPlatform");
  if (sid && !sid->empty()) req.headers.add("Mcp-Session-Id", *sid);
  // The first request is initialize with id 1, which negotiates the version and so goes without
  // this header. Later requests have n above 1; the initialized notification is sent while n is
  // still 1, hence the second condition.
  if (n > 1 || notify) req.headers.add("MCP-Protocol-Version", std::string(PROTOCOL));
  http::Response a = exchange(std::move(req));
  if (a.status == 401 || a.status == 403)
    throw Fail("SEO Gets refused the MCP key (HTTP " + std::to_string(a.status) +
               "). Make a new one in SEO Gets, Settings, API & MCP Keys.");
  if (a.status < 200 || a.status > 299)
    throw Fail("SEO Gets answered HTTP " + std::to_string(a.status) + ".");
  if (auto s = a.headers.get("Mcp-Session-Id"); s && !s->empty()) sid = *s;
  // The body of a notification's answer is read too, so a web page in place of MCP still fails
  // there, though the message itself is dropped.
  Json m = _read(a);
  if (notify) return nullptr;
  if (!is_set(m)) throw Fail("SEO Gets sent no answer.");
  if (!m.is_object()) return Json::object();
  auto e = m.find("error");
  if (e != m.end() && is_set(*e)) {
    // Prefers the error's own message; an error that is no object, or has no message, is shown as
    // its JSON text.
    Json said = e->is_object() ? e->value("message", Json(nullptr)) : Json(nullptr);
    throw Fail("SEO Gets: " +
               first_code_points(is_set(said) ? text_of(said) : text_of(*e), ERROR_CHARS));
  }
  auto r = m.find("result");
  return r != m.end() && is_set(*r) ? *r : Json::object();
}

// Call this once before tools() or call(): initialize has to be the session's first request, and
// the notification tells the server that the client is ready. Returns the initialize result, where
// test() finds the server's name.
Json Session::open() {
  Json result =
      post("initialize", Json{{"protocolVersion", PROTOCOL},
                              {"capabilities", Json::object()},
                              {"clientInfo", {{"name", "Zelto SEO Platform"}, {"version", "1"}}}});
  post("notifications/initialized", std::nullopt, true);
  return result;
}

}  // namespace zelto::zodaduv
