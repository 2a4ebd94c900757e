// Reverse-then-forward DNS on one c-ares event loop: each address's PTR
// name is asked first; only a plain host name inside its operator's
// domains is looked up forward, and the address counts as confirmed when
// the forward answer holds the same address (compared as bytes, so any
// spelling of an IPv6 address matches).
#include <ares.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/select.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "core/errors.h"
#include "logs.h"

namespace zelto::logs {
namespace {

constexpr std::size_t kLongestName = 253;
constexpr std::size_t kLongestLabel = 63;

struct Address {
  int family = AF_INET;
  std::array<unsigned char, 16> bytes{};
  std::size_t size() const { return family == AF_INET ? 4 : 16; }
};

std::optional<Address> parse_address(const std::string& text) {
  Address a;
  if (inet_pton(AF_INET, text.c_str(), a.bytes.data()) == 1) return a;
  a.family = AF_INET6;
  if (inet_pton(AF_INET6, text.c_str(), a.bytes.data()) == 1) return a;
  return std::nullopt;
}

// Letters, digits and inner hyphens in dot-separated labels.
bool plain_host(std::string_view name) {
  if (name.empty() || name.size() > kLongestName) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    auto dot = name.find('.', start);
    auto label = name.substr(start, dot == std::string_view::npos ? name.npos : dot - start);
    if (label.empty() || label.size() > kLongestLabel || label.front() == '-' ||
        label.back() == '-')
      return false;
    for (char c : label)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return true;
}

std::string without_trailing_dots(std::string name) {
  while (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

std::string resolver_setting(const DnsOptions& options) {
  if (!options.server.empty()) return options.server;
  const char* env = std::getenv("ZELTO_DNS_SERVER");
  return env ? env : "";
}

struct Loop;

struct Lookup {
  Loop* loop;
  std::size_t index;
  Address address;
};

struct Loop {
  ares_channel channel = nullptr;
  const std::vector<DnsAsk>& asks;
  std::vector<DnsAnswer>& out;
  std::size_t next = 0;
  int active = 0;
  int limit = 1;
  bool closing = false;

  void start_next();
  void finish(Lookup* lookup) {
    --active;
    delete lookup;
    if (!closing) start_next();
  }
};

void forward_done(void* arg, int status, int, unsigned char* abuf, int alen) {
  auto* lookup = static_cast<Lookup*>(arg);
  if (status == ARES_SUCCESS) {
    hostent* host = nullptr;
    int parsed = lookup->address.family == AF_INET
                     ? ares_parse_a_reply(abuf, alen, &host, nullptr, nullptr)
                     : ares_parse_aaaa_reply(abuf, alen, &host, nullptr, nullptr);
    if (parsed == ARES_SUCCESS && host != nullptr) {
      for (char** a = host->h_addr_list; a && *a; ++a) {
        if (host->h_length == static_cast<int>(lookup->address.size()) &&
            std::memcmp(*a, lookup->address.bytes.data(), lookup->address.size()) == 0)
          lookup->loop->out[lookup->index].confirmed = true;
      }
    }
    if (host) ares_free_hostent(host);
  }
  lookup->loop->finish(lookup);
}

void reverse_done(void* arg, int status, int, hostent* host) {
  auto* lookup = static_cast<Lookup*>(arg);
  Loop* loop = lookup->loop;
  if (status != ARES_SUCCESS || host == nullptr || host->h_name == nullptr || loop->closing)
    return loop->finish(lookup);
  auto& answer = loop->out[lookup->index];
  answer.name = without_trailing_dots(host->h_name);
  const auto& ask = loop->asks[lookup->index];
  bool theirs = false;
  for (const auto& op : ask.operators) theirs = theirs || in_domains(answer.name, op);
  if (!plain_host(answer.name) || !theirs) return loop->finish(lookup);
  ares_query(loop->channel, answer.name.c_str(), 1 /* C_IN */,
             lookup->address.family == AF_INET ? 1 /* T_A */ : 28 /* T_AAAA */, forward_done,
             lookup);
}

void Loop::start_next() {
  while (active < limit && next < asks.size()) {
    std::size_t i = next++;
    auto address = parse_address(asks[i].address);
    if (!address) continue;  // never asked: not an IP address
    ++active;
    auto* lookup = new Lookup{this, i, *address};
    ares_gethostbyaddr(channel, lookup->address.bytes.data(),
                       static_cast<int>(lookup->address.size()), lookup->address.family,
                       reverse_done, lookup);
  }
}

ares_channel open_channel(const DnsOptions& options) {
  static const int library = ares_library_init(ARES_LIB_INIT_ALL);
  if (library != ARES_SUCCESS)
    throw Error("The DNS resolver library could not start (" + std::string(ares_strerror(library)) +
                "); reverse DNS is not available.");
  ares_options o{};
  o.timeout = options.timeout_ms;
  o.tries = options.tries;
  static char dns_only[] = "b";  // no hosts file: only the resolver answers
  o.lookups = dns_only;
  o.flags = ARES_FLAG_NOSEARCH;
  ares_channel channel = nullptr;
  int rc = ares_init_options(
      &channel, &o, ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES | ARES_OPT_LOOKUPS | ARES_OPT_FLAGS);
  if (rc != ARES_SUCCESS)
    throw Error("The DNS resolver could not be set up (" + std::string(ares_strerror(rc)) +
                "); check /etc/resolv.conf or set ZELTO_DNS_SERVER.");
  auto server = resolver_setting(options);
  if (!server.empty()) {
    rc = ares_set_servers_ports_csv(channel, server.c_str());
    if (rc != ARES_SUCCESS) {
      ares_destroy(channel);
      throw Error("The DNS server setting \"" + server +
                  "\" is not an address with an optional port (127.0.0.1:5353, [::1]:53); "
                  "mend ZELTO_DNS_SERVER.");
    }
  }
  return channel;
}

void run_loop(ares_channel channel) {
  for (;;) {
    fd_set readers, writers;
    FD_ZERO(&readers);
    FD_ZERO(&writers);
    int nfds = ares_fds(channel, &readers, &writers);
    if (nfds == 0) return;
    timeval wait{}, *tv = ares_timeout(channel, nullptr, &wait);
    select(nfds, &readers, &writers, nullptr, tv);
    ares_process(channel, &readers, &writers);
  }
}

}  // namespace

std::vector<DnsAnswer> rdns(const std::vector<DnsAsk>& asks, const DnsOptions& options) {
  std::vector<DnsAnswer> out(asks.size());
  for (std::size_t i = 0; i < asks.size(); ++i) out[i].address = asks[i].address;
  if (asks.empty()) return out;
  Loop loop{.channel = open_channel(options), .asks = asks, .out = out};
  loop.limit = std::max(1, options.in_flight);
  loop.start_next();
  run_loop(loop.channel);
  loop.closing = true;
  ares_destroy(loop.channel);
  return out;
}

}  // namespace zelto::logs
