/*
 * Sends HTTP requests through libcurl and turns each outcome into a Response or a typed exception.
 * CurlClient::send runs the redirect loop itself and calls send_once for each hop; send_once sets
 * up the one shared curl handle, performs the transfer and lets two callbacks fill a Transfer on
 * its stack. Headers keeps its fields in order of arrival and matches names without regard to
 * case. The handle lives from the constructor to close(), after which send throws. As libcurl
 * forbids using one handle from two threads at once, a client serves one request at a time.
 */
#include "core/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "core/text.h"

namespace zelto::http {

namespace {

// Headers that never follow a redirect to another host.
const char* const kAlwaysSecret[] = {"authorization", "cookie", "proxy-authorization"};

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The sizes are compared first because std::equal reads b for as long as a runs. The casts matter
// too: std::tolower is undefined for negative char values.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string trim_ascii(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
    --e;
  return std::string(s.substr(b, e - b));
}

// What one transfer gathers. Both callbacks get its address as their user pointer, so it must
// outlive curl_easy_perform. With max_body left at 0 any non-empty body would be refused, so
// send_once sets it first.
struct Transfer {
  Response response;
  std::size_t max_body = 0;
  bool too_large = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  // The check comes before the append, so the stored body stays within max_body: with a limit of
  // 10 and 8 bytes held, a chunk of 3 is refused whole. Returning 0 for a non-empty chunk makes
  // curl abort the transfer, and too_large tells send_once why.
  if (t->response.body.size() + n > t->max_body) {
    t->too_large = true;
    return 0;
  }
  t->response.body.append(data, n);
  return n;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new answer begins (an interim 1xx answer may come before the final one).
    t->response.headers = Headers();
    return line.size();
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    t->response.headers.add(trim_ascii(line.substr(0, colon)), trim_ascii(line.substr(colon + 1)));
  }
  return line.size();
}

// The kind of a failed transfer, named as callers print it.
std::string kind_of(CURLcode code, bool connected) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return "ConnectError";
    case CURLE_OPERATION_TIMEDOUT:
      // A timeout after the TCP connection was made counts as a read timeout, even if the TLS
      // handshake was still under way.
      return connected ? "ReadTimeout" : "ConnectTimeout";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return "CertificateError";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_USE_SSL_FAILED:
      return "TLSError";
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "InvalidURL";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return "ReadError";
    case CURLE_BAD_CONTENT_ENCODING:
      return "DecodingError";
    default:
      return "ProtocolError";
  }
}

std::string message_of(CURLcode code, const char* detail, const std::string& url) {
  // Curl's error buffer can stay empty on a failure, in which case the general text for the code
  // is used.
  std::string text = detail && *detail ? detail : curl_easy_strerror(code);
  if (code == CURLE_PEER_FAILED_VERIFICATION) {
    // The wording TLS libraries use, which callers test for.
    text = "[SSL: CERTIFICATE_VERIFY_FAILED] certificate verify failed: " + text;
  }
  return "The request to " + url + " failed: " + text + ".";
}

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool same_origin_host(const std::string& a, const std::string& b) {
  return !a.empty() && ascii_lower(host_of(a)) == ascii_lower(host_of(b));
}

}  // namespace

void Headers::add(std::string name, std::string value) {
  items_.emplace_back(std::move(name), std::move(value));
}

void Headers::set(std::string name, std::string value) {
  // remove must run before name is moved from. Duplicates of the name collapse into one entry,
  // which goes to the end of the list.
  remove(name);
  add(std::move(name), std::move(value));
}

void Headers::remove(std::string_view name) {
  std::erase_if(items_, [&](const auto& item) { return same_name(item.first, name); });
}

std::optional<std::string> Headers::get(std::string_view name) const {
  for (const auto& [k, v] : items_)
    if (same_name(k, name)) return v;
  return std::nullopt;
}

std::vector<std::string> Headers::get_all(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : items_)
    if (same_name(k, name)) out.push_back(v);
  return out;
}

Response Client::get(const std::string& url, const Headers& headers) {
  Request request;
  request.url = url;
  request.headers = headers;
  return send(request);
}

std::string resolve_location(const std::string& base, const std::string& location) {
  CURLU* u = curl_url();
  std::string out = location;
  if (curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    char* full = nullptr;
    if (curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK) out = full;
    curl_free(full);
  }
  curl_url_cleanup(u);
  return out;
}

// The host without its port, or an empty string when url cannot be parsed.
std::string host_of(const std::string& url) {
  CURLU* u = curl_url();
  std::string out;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    char* host = nullptr;
    if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) out = host;
    curl_free(host);
  }
  curl_url_cleanup(u);
  return out;
}

CurlClient::CurlClient(ClientOptions options) : options_(std::move(options)) {
  init_curl_once();
  easy_ = curl_easy_init();
  if (!easy_) throw RequestError("ProtocolError", "The HTTP library could not start a client.");
}

CurlClient::~CurlClient() {
  close();
}

// Clearing the pointer makes a second call harmless, which the destructor relies on after an
// explicit close.
void CurlClient::close() {
  if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
  easy_ = nullptr;
}

Response CurlClient::send(const Request& request) {
  if (!easy_) throw RequestError("ProtocolError", "The HTTP client was used after it was closed.");
  const auto started = std::chrono::steady_clock::now();
  Request hop = request;
  if (!hop.headers.has("User-Agent") && !options_.user_agent.empty())
    hop.headers.add("User-Agent", options_.user_agent);
  // The stricter of the two limits wins. With a limit of 2, two redirects are followed and a third
  // redirect answer throws; with 0 the first one does.
  const int max_redirects = std::min(request.max_redirects, options_.max_redirects);
  std::vector<Response> history;
  std::string url = request.url;
  while (true) {
    Response answer = send_once(hop, url, hop.headers);
    if (!request.follow_redirects || !is_redirect(answer.status) ||
        !answer.headers.has("Location")) {
      answer.history = std::move(history);
      answer.elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      return answer;
    }
    if (static_cast<int>(history.size()) >= max_redirects) {
      throw TooManyRedirects("The address " + request.url + " redirected more than " +
                             std::to_string(max_redirects) + " times.");
    }
    std::string next = resolve_location(url, *answer.headers.get("Location"));
    // The comparison is with the first request's host, not the previous hop's. Headers are removed
    // from hop itself, so they stay gone even if a later redirect leads back to the first host.
    if (!same_origin_host(next, request.url)) {
      // Secrets meant for the first host never go to another one.
      for (const char* name : kAlwaysSecret) hop.headers.remove(name);
      for (const auto& name : request.secret_headers) hop.headers.remove(name);
    }
    // 307 and 308 keep the method and body, as do 301 and 302 for methods other than POST.
    if (answer.status == 303 ||
        ((answer.status == 301 || answer.status == 302) && hop.method == "POST")) {
      hop.method = "GET";
      hop.body.clear();
    }
    // Earlier answers keep their status and headers in the history but not their bodies. Location
    // was read above because the move empties answer.
    answer.body.clear();
    history.push_back(std::move(answer));
    url = std::move(next);
  }
}

Response CurlClient::send_once(const Request& request, const std::string& url,
                               const Headers& headers) {
  CURL* c = static_cast<CURL*>(easy_);
  // Reset drops the options of the previous hop or request, such as a custom method, but keeps
  // live connections for reuse.
  curl_easy_reset(c);
  Transfer t;
  t.max_body = request.max_body;
  char error[CURL_ERROR_SIZE] = {0};
  curl_slist* list = nullptr;
  for (const auto& [k, v] : headers.items()) list = curl_slist_append(list, (k + ": " + v).c_str());
  // No "Expect: 100-continue" pause on uploads.
  list = curl_slist_append(list, "Expect:");

  // The smaller timeout applies, and a client timeout of 0 or less sets no bound: 30 s on the
  // request and 10 s on the client give 10,000 ms. It covers one hop, so a redirect chain can take
  // longer in total.
  double timeout =
      std::min(request.timeout, options_.timeout > 0 ? options_.timeout : request.timeout);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Curl must not follow redirects itself, or send could not strip secret headers, count hops or
  // record the history.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout * 1000));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, options_.verify_tls ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, options_.verify_tls ? 2L : 0L);
  if (!options_.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options_.ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION,
                   options_.http2 ? CURL_HTTP_VERSION_2TLS : CURL_HTTP_VERSION_1_1);
  if (!options_.alpn) curl_easy_setopt(c, CURLOPT_SSL_ENABLE_ALPN, 0L);
  if (request.decode_content) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  if (request.method == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET") {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // Curl does not copy this data, so request.body must stay unchanged until the transfer ends.
    // The explicit size lets the body hold zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }

  CURLcode code = curl_easy_perform(c);
  // Freed before the checks below, as they may throw.
  curl_slist_free_all(list);
  // Tested before code, because the abort from on_body reaches here as a write error, which
  // kind_of would name "ProtocolError".
  if (t.too_large) {
    throw RequestError("TooLarge", "The answer from " + url + " is larger than " +
                                       std::to_string(request.max_body) +
                                       " bytes, the most this client reads.");
  }
  if (code != CURLE_OK) {
    double connect = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME, &connect);
    throw RequestError(kind_of(code, connect > 0), message_of(code, error, url));
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  long version = 0;
  curl_easy_getinfo(c, CURLINFO_HTTP_VERSION, &version);
  t.response.status = static_cast<int>(status);
  t.response.url = url;
  t.response.http_version = version == CURL_HTTP_VERSION_2_0   ? "2"
                            : version == CURL_HTTP_VERSION_1_0 ? "1.0"
                                                               : "1.1";
  return std::move(t.response);
}

}  // namespace zelto::http
