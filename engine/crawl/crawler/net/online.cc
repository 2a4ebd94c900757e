#include "net/online.h"

#include <curl/curl.h>

#include <cstdlib>
#include <sstream>

#include "core/text.h"

namespace zelto::crawl {

namespace {

const char* const kDefaultHosts = "1.1.1.1:443 8.8.8.8:443 9.9.9.9:443";

bool connects(const std::string& host_port, double timeout) {
  CURL* c = curl_easy_init();
  if (!c) return false;
  std::string url = "http://" + host_port + "/";
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout * 1000));
  bool ok = curl_easy_perform(c) == CURLE_OK;
  curl_easy_cleanup(c);
  return ok;
}

}  // namespace

bool internet_up(double timeout) {
  const char* env = std::getenv("ZELTO_ONLINE_HOSTS");
  std::string list = env && *env ? env : kDefaultHosts;
  for (char& ch : list)
    if (ch == ',') ch = ' ';
  std::istringstream in(list);
  std::string host;
  while (in >> host)
    if (connects(host, timeout)) return true;
  return false;
}

std::string zelto_access_reason(std::string_view why) {
  std::string w = ascii_lower(why);
  auto has = [&](std::string_view s) { return w.find(s) != std::string::npos; };
  if (has("nodename") || has("name or service") || has("getaddrinfo") || has("name resolution") ||
      has("resolve host"))
    return "the domain does not resolve";
  if (has("timeout") || has("timed out")) return "no response before the timeout";
  if (has("ssl") || has("certificate")) return "the TLS connection failed";
  return "no response (the connection failed)";
}

}  // namespace zelto::crawl
