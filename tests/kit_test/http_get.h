// A plain libcurl request for the kit's tests: what came back, and how.
#pragma once

#include <curl/curl.h>

#include <string>
#include <utility>
#include <vector>

namespace zelto::testkit {

struct HttpRequest {
  std::string url;
  std::string method = "GET";        // "HEAD" sends no body back
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // sent with every method but GET and HEAD
  bool decode = false;               // let curl decode gzip (Accept-Encoding: gzip, deflate, br…)
  bool follow = false;               // follow redirects
  long timeout_ms = 20000;
};

struct HttpResult {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // of the last answer
  std::string body;
  size_t pieces = 0;   // times curl handed over body bytes
  double seconds = 0;  // total time

  std::string header(const std::string& name) const;  // first value, case-insensitive
  size_t header_count(const std::string& name) const;
};

HttpResult http_fetch(const HttpRequest& request);
inline HttpResult http_get(const std::string& url) {
  return http_fetch(HttpRequest{url});
}

}  // namespace zelto::testkit
