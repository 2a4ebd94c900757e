/*
 * Sends a blocking request as a chain of single hops over one reused libcurl handle, with
 * redirects decided here rather than by libcurl. Each hop is prepared, performed and judged by the
 * shared helpers in detail, which either yield the next address or end the chain. Failures leave
 * as exceptions, and once the client is closed every send throws. The header list and the address
 * helpers serve that path.
 */
#include "core/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "core/http_easy.h"
#include "core/text.h"

namespace zelto::http {

namespace {

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char above 127 can be, hence
           // the casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void Headers::add(std::string name, std::string value) {
  items_.emplace_back(std::move(name), std::move(value));
}

// The new header goes to the end of the list, not to the place of the one it replaces.
void Headers::set(std::string name, std::string value) {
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
  // Returned unchanged when either address does not parse.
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

std::string host_of(const std::string& url) {
  CURLU* u = curl_url();
  std::string out;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    char* host = nullptr;
    if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) out = ascii_lower(host);
    curl_free(host);
  }
  curl_url_cleanup(u);
  return out;
}

CurlClient::CurlClient(ClientOptions options) : options_(std::move(options)) {
  detail::init_curl_once();
  easy_ = curl_easy_init();
  if (!easy_) throw RequestError("ProtocolError", "The HTTP library could not start a client.");
}

CurlClient::~CurlClient() {
  close();
}

void CurlClient::close() {
  if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
  // Null makes a second close, such as the destructor's, do nothing.
  easy_ = nullptr;
}

Response CurlClient::send(const Request& request) {
  if (!easy_) throw RequestError("ProtocolError", "The HTTP client was used after it was closed.");
  const auto started = std::chrono::steady_clock::now();
  Request hop = detail::with_defaults(request, options_);
  const int max_redirects = std::min(request.max_redirects, options_.max_redirects);
  std::vector<Response> history;
  std::string url = request.url;
  while (true) {
    Response answer = send_once(hop, url, hop.headers);
    // Edits hop in place, so secrets dropped on a host change stay dropped even if a later
    // redirect returns to the first host. A followed answer is moved into history.
    auto next = detail::next_hop(request, hop, url, answer, history, max_redirects);
    if (!next) {
      answer.history = std::move(history);
      answer.elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      return answer;
    }
    url = std::move(*next);
  }
}

Response CurlClient::send_once(const Request& request, const std::string& url,
                               const Headers& headers) {
  CURL* c = static_cast<CURL*>(easy_);
  // Clears the options, among them pointers to the previous call's Transfer, but keeps live
  // connections and cookies.
  curl_easy_reset(c);
  if (auto unsent = too_long(url, headers)) throw *unsent;
  detail::Transfer t;
  detail::prepare(c, options_, request, url, headers, t);
  const bool watched = request.stop || request.should_stop || request.idle_timeout > 0;
  CURLcode code = watched ? detail::perform_watched(c, request, t) : curl_easy_perform(c);
  // Must come before finish, which may throw and which moves the response, with the headers read
  // here, out of t.
  detail::keep_accepted_cookies(c, options_.cookies, t.response.headers.has("Set-Cookie"));
  return detail::finish(c, code, t, request, url);
}

}  // namespace zelto::http
