/*
 * Runs one blocking HTTP request through libcurl and gathers what came back in an HttpResult.
 * http_fetch sets the options on a new handle and performs it; meanwhile libcurl calls on_body and
 * on_header, which write into the same result through their user pointer. A failed transfer is
 * reported in code rather than thrown, so a caller looks there before relying on status, headers
 * or body.
 */
#include "http_get.h"

#include <strings.h>

#include <chrono>

namespace zelto::testkit {
namespace {

// libcurl takes a return value other than the byte count it handed over as a write error and
// aborts, so the full count goes back.
size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* r = static_cast<HttpResult*>(user);
  r->body.append(data, size * n);
  ++r->pieces;
  return size * n;
}

size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* r = static_cast<HttpResult*>(user);
  std::string line(data, size * n);
  // An interim answer such as 100 Continue opens with a status line too, so its headers are
  // dropped in the same way.
  if (line.rfind("HTTP/", 0) == 0) r->headers.clear();  // a new answer (after a redirect)
  size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    // For "X:\r\n" the value is "\r\n" here; find_last_not_of gives npos, npos + 1 wraps to 0, and
    // the erase leaves an empty value.
    value.erase(value.find_last_not_of(" \t\r\n") + 1);
    r->headers.emplace_back(line.substr(0, colon), value);
  }
  return size * n;
}

}  // namespace

std::string HttpResult::header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
  return "";
}

size_t HttpResult::header_count(const std::string& name) const {
  size_t n = 0;
  for (const auto& [k, v] : headers) n += strcasecmp(k.c_str(), name.c_str()) == 0;
  return n;
}

HttpResult http_fetch(const HttpRequest& request) {
  HttpResult r;
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  for (const auto& h : request.headers) headers = curl_slist_append(headers, h.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeout_ms);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.follow ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // Without this curl would fold "/a/../b" into "/b" before sending, and a test could not ask for
  // such a path.
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  if (request.decode) curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  if (request.method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET") {
    // With a body (empty or not), so the request carries Content-Length.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    // curl keeps this pointer and does not copy the bytes; request outlives the perform call
    // below, so it stays valid.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r);
  auto start = std::chrono::steady_clock::now();
  r.code = curl_easy_perform(curl);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The status stays 0 when no answer arrived, for example on a refused connection.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  // curl reads the header list while it performs, so it can be freed only now.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return r;
}

}  // namespace zelto::testkit
