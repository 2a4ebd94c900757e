// IP networks from their address/length text, and the inside test.
#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

#include "core/errors.h"
#include "ranges.h"

namespace zelto::ranges {
namespace {

// The address bytes and version of an address text, or nothing.
std::optional<std::pair<int, std::array<std::uint8_t, 16>>> address_bytes(std::string_view text) {
  // inet_pton needs a text that ends in a zero byte, which a string_view does not promise, hence
  // the copy.
  std::string s(text);
  // An IPv4 address fills the first 4 bytes and the other 12 stay zero, so two addresses can be
  // compared over the whole array.
  std::array<std::uint8_t, 16> bytes{};
  if (inet_pton(AF_INET, s.c_str(), bytes.data()) == 1) return std::pair{4, bytes};
  if (inet_pton(AF_INET6, s.c_str(), bytes.data()) == 1) return std::pair{6, bytes};
  return std::nullopt;
}

// Each byte keeps between 0 and 8 leading bits. For /20, bytes 0 and 1 keep 8 (mask 0xFF), byte 2
// keeps 4 (0xFF00 >> 4 is 0x0FF0, cut to 0xF0), and byte 3 onward keeps 0 (mask 0x00).
void clear_host_bits(std::array<std::uint8_t, 16>& bytes, int length) {
  for (int i = 0; i < 16; ++i) {
    int kept = std::clamp(length - 8 * i, 0, 8);
    bytes[i] &= static_cast<std::uint8_t>(0xFF00 >> kept);
  }
}

[[noreturn]] void refuse(std::string_view text) {
  throw ParseError("\"" + std::string(text) +
                   "\" is not an IP network; write an address, optionally followed by / and a "
                   "prefix length (192.0.2.0/24, 2001:db8::/32).");
}

}  // namespace

Network parse_network(std::string_view text) {
  auto slash = text.find('/');
  // Without a slash the count is npos, so substr takes the whole text and the length stays at the
  // widest, 32 or 128.
  auto parsed = address_bytes(text.substr(0, slash));
  if (!parsed) refuse(text);
  Network n;
  n.version = parsed->first;
  n.bytes = parsed->second;
  int widest = n.version == 4 ? 32 : 128;
  n.length = widest;
  if (slash != std::string_view::npos) {
    auto digits = text.substr(slash + 1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n.length);
    // from_chars stops at the first character that is no digit, so the end is compared too: "/24x"
    // is refused, as are "/" and "/33" on an IPv4 address. A "/-1" does parse, and the range test
    // turns it down.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
        n.length < 0 || n.length > widest)
      refuse(text);
  }
  clear_host_bits(n.bytes, n.length);
  return n;
}

bool Network::holds(std::string_view address) const {
  auto parsed = address_bytes(address);
  if (!parsed || parsed->first != version) return false;
  clear_host_bits(parsed->second, length);
  return parsed->second == bytes;
}

std::string Network::text() const {
  char buf[INET6_ADDRSTRLEN] = {};
  inet_ntop(version == 4 ? AF_INET : AF_INET6, bytes.data(), buf, sizeof buf);
  return std::string(buf) + "/" + std::to_string(length);
}

}  // namespace zelto::ranges
