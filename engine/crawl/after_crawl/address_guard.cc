// The address guard for hosts found in crawled pages (mobile alternates,
// resource hosts): a page can name any host, so one that resolves to this
// computer or a private network is not asked unless the crawl's start
// lives at an address of the same kind (a site crawled on 127.0.0.1 may
// name 127.0.0.1, never 10.0.0.1 or 169.254.169.254).
#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdint>

#include "after_crawl.h"
#include "crawl/crawler/crawler.h"

namespace zelto::fetch {

namespace {

std::string v4_kind(std::uint32_t v) {
  auto in = [&](std::uint32_t net, int bits) { return (v >> (32 - bits)) == (net >> (32 - bits)); };
  if (in(0x7F000000, 8) || in(0x00000000, 8)) return "loopback";
  if (in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16)) return "private";
  if (in(0xA9FE0000, 16)) return "link-local";
  return "";
}

std::string bare(const std::string& host) {
  if (host.size() > 1 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

bool numeric(const std::string& h) {
  in_addr a4;
  in6_addr a6;
  return inet_pton(AF_INET, h.c_str(), &a4) == 1 || inet_pton(AF_INET6, h.c_str(), &a6) == 1;
}

}  // namespace

std::string address_kind(const std::string& address) {
  in_addr a4;
  if (inet_pton(AF_INET, address.c_str(), &a4) == 1) return v4_kind(ntohl(a4.s_addr));
  in6_addr a6;
  if (inet_pton(AF_INET6, address.c_str(), &a6) != 1) return "";
  const unsigned char* b = a6.s6_addr;
  if (IN6_IS_ADDR_LOOPBACK(&a6) || IN6_IS_ADDR_UNSPECIFIED(&a6)) return "loopback";
  if ((b[0] & 0xFE) == 0xFC) return "unique-local";
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return "link-local";
  if (IN6_IS_ADDR_V4MAPPED(&a6)) {
    std::uint32_t v = (std::uint32_t(b[12]) << 24) | (std::uint32_t(b[13]) << 16) |
                      (std::uint32_t(b[14]) << 8) | b[15];
    return v4_kind(v);
  }
  return "";
}

AddressGuard::AddressGuard(const std::string& start_host, Resolver resolve)
    : resolve_(resolve ? std::move(resolve) : Resolver(crawl::system_resolve)) {
  std::string h = bare(start_host);
  if (h.empty()) return;
  try {
    for (const std::string& a : numeric(h) ? std::vector<std::string>{h} : resolve_(h)) {
      std::string k = address_kind(a);
      if (!k.empty()) allowed_kinds_.push_back(k);
    }
  } catch (const std::exception&) {
    // A start that does not resolve now allows no inward kind.
  }
}

std::string AddressGuard::refuse(const std::string& host_text) {
  auto it = seen_.find(host_text);
  if (it != seen_.end()) return it->second;
  std::string why;
  std::string h = bare(host_text);
  std::vector<std::string> addrs;
  try {
    addrs = numeric(h) ? std::vector<std::string>{h} : resolve_(h);
  } catch (const std::exception&) {
    // A name that does not resolve is asked anyway: the request's own
    // failure is the answer to keep.
  }
  for (const std::string& a : addrs) {
    std::string k = address_kind(a);
    if (k.empty()) continue;
    if (std::find(allowed_kinds_.begin(), allowed_kinds_.end(), k) != allowed_kinds_.end())
      continue;
    why = "NotAsked: " + h + " resolves to the " + k + " address " + a +
          ", and the crawl's start is not at an address of that kind.";
    break;
  }
  seen_[host_text] = why;
  return why;
}

}  // namespace zelto::fetch
