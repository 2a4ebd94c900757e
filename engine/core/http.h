// The blocking HTTP client every module shares (robots.txt, sitemaps,
// outside services). Redirects are followed by hand, hop by hop, so that
// headers marked secret (authorisation, cookies, allow-list tokens) are
// sent only to the host they were meant for and never to another one.
//
// The interface is abstract so a caller can hand a scripted transport to
// code under test; CurlClient is the real one, on libcurl.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"

namespace zelto::http {

// Header names compare without regard to case; order is kept as sent.
class Headers {
 public:
  void add(std::string name, std::string value);
  void set(std::string name, std::string value);  // replaces every header of that name
  void remove(std::string_view name);
  std::optional<std::string> get(std::string_view name) const;  // first of that name
  std::vector<std::string> get_all(std::string_view name) const;
  bool has(std::string_view name) const { return get(name).has_value(); }
  bool empty() const { return items_.empty(); }
  const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  // Names of headers that must never leave the first request's host.
  // Authorization and Cookie are always treated so.
  std::vector<std::string> secret_headers;
  std::string body;
  bool follow_redirects = true;
  int max_redirects = 5;
  double timeout = 20;              // seconds for the whole request
  std::size_t max_body = 64 << 20;  // bytes after decoding; larger answers fail...
  bool truncate_body = false;       // ...or, when set, end with the first max_body bytes
  bool decode_content = true;       // undo gzip/deflate/br content coding
  // "host:port:address[,address]" entries used instead of asking the
  // resolver for those names (libcurl's resolve list).
  std::vector<std::string> resolve;
  // Bounds each wait rather than the whole request: connecting, and every
  // stretch with no data in either direction, may last at most this many
  // seconds; a longer one fails as ConnectTimeout or ReadTimeout. 0: off
  // (`timeout` bounds the whole request).
  double idle_timeout = 0;
  // When it turns true (a signal handler may set it) the request in flight
  // ends at once, its connection closed, with the RequestError kind
  // "Stopped"; a request asked after it turned true is never sent.
  const std::atomic<bool>* stop = nullptr;
  // The same, asked in ordinary code between waits (never in a signal
  // handler): for callers whose stop is more than one flag.
  std::function<bool()> should_stop;
  // Reach the address directly, whatever proxy the environment names
  // (http_proxy, ALL_PROXY…): for servers on this computer.
  bool no_proxy = false;
  // false: this request offers no ALPN (and so no HTTP/2), on a connection
  // of its own, whatever the client's options say.
  bool alpn = true;
};

struct Response {
  int status = 0;
  std::string url;  // the final address, after redirects
  Headers headers;
  std::string body;
  std::vector<Response> history;  // the redirect answers that led here, first first
  double elapsed = 0;             // seconds
  std::string http_version;       // "1.1", "2"
  bool truncated = false;         // the body was cut at max_body (truncate_body)
};

// A request that could not be completed. kind() names the family the way
// callers print it: "ConnectError", "ConnectTimeout", "ReadTimeout",
// "TLSError", "CertificateError", "ProtocolError", "TooLarge", "InvalidURL",
// "Stopped" (the request's stop flag turned true).
class RequestError : public Error {
 public:
  RequestError(std::string kind, const std::string& message)
      : Error(message), kind_(std::move(kind)) {}
  const std::string& kind() const { return kind_; }

 private:
  std::string kind_;
};

// More redirects than the request allows.
class TooManyRedirects : public RequestError {
 public:
  explicit TooManyRedirects(const std::string& message)
      : RequestError("TooManyRedirects", message) {}
};

class Client {
 public:
  virtual ~Client() = default;
  // Sends the request; throws RequestError (or TooManyRedirects).
  virtual Response send(const Request& request) = 0;
  virtual void close() {}

  Response get(const std::string& url, const Headers& headers = {});
};

// Which cookies a client keeps. By default it keeps none and sends none.
// With keep set it keeps the cookies of its answers for its own life, but
// only those whose domain `accept` takes (no accept: every domain), so a
// crawl keeps the crawled site's cookies and nobody else's.
struct CookiePolicy {
  bool keep = false;
  std::function<bool(std::string_view domain)> accept;
};

struct ClientOptions {
  double timeout = 20;
  int max_redirects = 5;
  std::string user_agent;  // sent when a request has no User-Agent
  bool verify_tls = true;
  std::string ca_file;  // empty: the system bundle
  bool http2 = true;    // offer h2 through ALPN
  bool alpn = true;     // false: a TLS hello without ALPN
  CookiePolicy cookies;
};

// The real client on libcurl (one easy handle, reused for keep-alive).
class CurlClient : public Client {
 public:
  explicit CurlClient(ClientOptions options = {});
  ~CurlClient() override;
  Response send(const Request& request) override;
  void close() override;
  const ClientOptions& options() const { return options_; }

 private:
  Response send_once(const Request& request, const std::string& url, const Headers& headers);
  ClientOptions options_;
  void* easy_ = nullptr;
};

// Resolves a Location header against the address it came from (RFC 3986).
std::string resolve_location(const std::string& base, const std::string& location);

// The lower-case host of an absolute address, or "" when it has none.
std::string host_of(const std::string& url);

}  // namespace zelto::http
