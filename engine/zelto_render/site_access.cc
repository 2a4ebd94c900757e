// The site's access headers for the render's own requests: the allow-list
// header and the site access stored for the site (extra headers, cookies,
// a user and password), both read from the secret store in this process
// and handed to the browser program on its standard input only.
#include "core/text.h"
#include "zelto_access.h"
#include "zelto_render.h"
#include "zelto_secrets.h"

namespace zelto::render {

namespace {

constexpr const char* kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::string& in) {
  std::string out;
  int val = 0, bits = -6;
  for (unsigned char c : in) {
    val = (val << 8) + c;
    bits += 8;
    while (bits >= 0) {
      out.push_back(kB64[(val >> bits) & 0x3F]);
      bits -= 6;
    }
  }
  if (bits > -6) out.push_back(kB64[((val << 8) >> (bits + 8)) & 0x3F]);
  while (out.size() % 4) out.push_back('=');
  return out;
}

std::string bare_host(std::string host) {
  if (host.starts_with("www.")) host = host.substr(4);
  return host;
}

}  // namespace

// The stored site access is the secret "site_access:<host>" (host without
// "www."): {"headers": {...}, "cookies": {...}, "user": ..., "password": ...}.
Json site_headers(const std::string& root_host) {
  Json h = Json::object();
  if (root_host.empty()) return h;
  if (auto kept = secrets::secret_get("site_access:" + bare_host(root_host))) {
    Json a = Json::parse(*kept, nullptr, false);
    if (a.is_object()) {
      if (a.contains("headers") && a["headers"].is_object()) {
        for (auto it = a["headers"].begin(); it != a["headers"].end(); ++it)
          if (it.value().is_string()) h[it.key()] = it.value();
      }
      if (a.contains("cookies") && a["cookies"].is_object() && !a["cookies"].empty()) {
        std::string jar;
        for (auto it = a["cookies"].begin(); it != a["cookies"].end(); ++it) {
          if (!it.value().is_string()) continue;
          jar += (jar.empty() ? "" : "; ") + it.key() + "=" + it.value().get<std::string>();
        }
        if (!jar.empty()) h["Cookie"] = jar;
      }
      std::string user = a.value("user", std::string()), pass = a.value("password", std::string());
      if (!user.empty()) h["Authorization"] = "Basic " + base64(user + ":" + pass);
    }
  }
  if (auto allow = access::allowlist_header(root_host)) h[allow->first] = allow->second;
  return h;
}

}  // namespace zelto::render
