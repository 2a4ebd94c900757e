#include "core/site.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/files.h"
#include "core/text.h"

namespace zelto {

namespace {

const std::array<std::string_view, 2> USUAL_PORTS = {"80", "443"};
const std::string_view IPV6_KEY = "ipv6";

bool digits(std::string_view t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Trimmed and in lower case, Unicode letters too ("Ünï.Test" is "ünï.test").
std::string lower_trimmed(std::string_view t) {
  return lower(strip(t));
}

// The network location of a spelling: no scheme, user, path, query or fragment.
std::string_view authority_of(std::string_view t) {
  if (auto scheme = t.find("://"); scheme != t.npos) t.remove_prefix(scheme + 3);
  t = t.substr(0, t.find_first_of("/?#"));
  if (auto at = t.rfind('@'); at != t.npos) t.remove_prefix(at + 1);
  return t;
}

// The short form of an IPv6 literal, "" when the text is none.
std::string ipv6_text(const std::string& host) {
  in6_addr a{};
  if (::inet_pton(AF_INET6, host.c_str(), &a) != 1) return "";
  char text[INET6_ADDRSTRLEN];
  return ::inet_ntop(AF_INET6, &a, text, sizeof text) ? std::string(text) : "";
}

// "ipv6-0-0-0-0-0-0-0-1" back into "::1", "" when the text is not that form.
std::string ipv6_of_key(std::string_view key) {
  if (!key.starts_with(IPV6_KEY) || key.size() == IPV6_KEY.size() || key[IPV6_KEY.size()] != '-')
    return "";
  std::string groups(key.substr(IPV6_KEY.size() + 1));
  if (std::count(groups.begin(), groups.end(), '-') != 7) return "";
  std::replace(groups.begin(), groups.end(), '-', ':');
  return ipv6_text(groups);
}

std::string ipv6_key(const std::string& host) {
  in6_addr a{};
  if (::inet_pton(AF_INET6, host.c_str(), &a) != 1) return "";
  std::string key(IPV6_KEY);
  char group[8];
  for (int i = 0; i < 16; i += 2) {
    std::snprintf(group, sizeof group, "-%x", (a.s6_addr[i] << 8) | a.s6_addr[i + 1]);
    key += group;
  }
  return key;
}

std::string safe_chars(std::string_view text) {
  std::string key;
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    key += ok ? c : '_';
  }
  return key;
}

// Leading zeros dropped; the usual ports, and a port no number, become "".
std::string port_of(std::string_view port) {
  if (!digits(port)) return "";
  while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
  if (port.size() > 5 || std::stol(std::string(port)) > 65535) return "";
  if (port == "0" || std::find(USUAL_PORTS.begin(), USUAL_PORTS.end(), port) != USUAL_PORTS.end())
    return "";
  return std::string(port);
}

// host and port of an authority written in any of the three spellings.
Site split(std::string_view a) {
  if (a.starts_with("[")) {
    auto close = a.find(']');
    if (close == a.npos) return {};
    std::string_view rest = a.substr(close + 1);
    return {ipv6_text(std::string(a.substr(1, close - 1))),
            rest.starts_with(":") ? port_of(rest.substr(1)) : ""};
  }
  std::string_view port;
  if (auto bar = a.rfind('_'); bar != a.npos && digits(a.substr(bar + 1))) {
    port = a.substr(bar + 1);
    a = a.substr(0, bar);
  }
  if (std::string v6 = ipv6_of_key(a); !v6.empty()) return {v6, port_of(port)};
  if (std::count(a.begin(), a.end(), ':') > 1) return {ipv6_text(std::string(a)), ""};
  if (auto colon = a.rfind(':'); colon != a.npos && port.empty()) {
    port = a.substr(colon + 1);
    a = a.substr(0, colon);
  }
  // "www." alone names no site; a trailing dot is the same host.
  if (a.starts_with("www.")) a.remove_prefix(4);
  while (a.ends_with(".")) a.remove_suffix(1);
  return {std::string(a), a.empty() ? "" : port_of(port)};
}

}  // namespace

std::string Site::address() const {
  if (host.empty()) return "";
  const bool v6 = host.find(':') != std::string::npos;
  std::string out = v6 ? "[" + host + "]" : host;
  return port.empty() ? out : out + ":" + port;
}

std::string Site::key() const {
  if (host.empty()) return "";
  std::string v6 = host.find(':') != std::string::npos ? ipv6_key(host) : "";
  std::string out = v6.empty() ? safe_chars(host) : v6;
  return port.empty() ? out : out + "_" + port;
}

Site site_of(std::string_view spelling) {
  const std::string t = lower_trimmed(spelling);
  return split(authority_of(t));
}

std::string address_of(std::string_view spelling) {
  std::string address = site_of(spelling).address();
  return address.empty() ? lower_trimmed(spelling) : address;
}

std::vector<std::string> folder_names(std::string_view spelling) {
  const Site site = site_of(spelling);
  std::string given = lower_trimmed(spelling);
  if (given.starts_with("www.")) given.erase(0, 4);
  std::vector<std::string> out;
  for (std::string name : {site.key(), site.address(), given}) {
    if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end())
      out.push_back(std::move(name));
  }
  return out;
}

namespace {

// A name that stays one folder under its root.
bool one_folder(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == name.npos;
}

}  // namespace

std::filesystem::path site_folder_in(const std::filesystem::path& root, std::string_view spelling,
                                     std::string_view earlier) {
  namespace fs = std::filesystem;
  const std::vector<std::string> names = folder_names(spelling);
  if (site_of(spelling).empty() || names.empty()) return {};
  std::error_code ec;
  for (const std::string& name : names) {
    if (one_folder(name) && fs::is_directory(root / name, ec)) return root / name;
  }
  const fs::path own = root / names.front();
  if (!one_folder(earlier) || earlier == names.front() || !fs::is_directory(root / earlier, ec))
    return own;
  // Copied aside and renamed into place, so a copy cut short is never
  // taken for the site's folder.
  const fs::path temp = temp_name(root / ("." + names.front()));
  fs::copy(root / earlier, temp, fs::copy_options::recursive, ec);
  if (!ec) fs::rename(temp, own, ec);
  if (ec) fs::remove_all(temp, ec);
  return own;
}

bool same_site(std::string_view a, std::string_view b) {
  Site x = site_of(a);
  return !x.empty() && x == site_of(b);
}

}  // namespace zelto
