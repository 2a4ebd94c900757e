#include "core/url_split.h"

#include <arpa/inet.h>

#include <algorithm>

#include "core/regex.h"
#include "core/text.h"

namespace zelto {
namespace {

bool scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

std::string clean(std::string_view url) {
  std::size_t start = 0;
  while (start < url.size() && static_cast<unsigned char>(url[start]) <= 0x20) ++start;
  std::string out;
  out.reserve(url.size() - start);
  for (std::size_t i = start; i < url.size(); ++i) {
    char c = url[i];
    if (c != '\t' && c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

void check_bracketed(const std::string& netloc, std::string_view url) {
  bool open = netloc.find('[') != std::string::npos;
  bool close = netloc.find(']') != std::string::npos;
  if (!open && !close) return;
  if (open != close)
    throw Error("The address " + std::string(url) +
                " has an unpaired bracket in its host, so it cannot be split.");
  auto a = netloc.find('[');
  auto b = netloc.find(']', a);
  std::string host = b == std::string::npos ? std::string() : netloc.substr(a + 1, b - a - 1);
  if (!host.empty() && (host[0] == 'v' || host[0] == 'V')) {
    static const Regex future(R"(\Av[a-fA-F0-9]+\..+\Z)");
    if (future.test(host)) return;
  } else {
    std::string ip = host.substr(0, host.find('%'));
    in6_addr v6;
    in_addr v4;
    if (inet_pton(AF_INET6, ip.c_str(), &v6) == 1) return;
    if (inet_pton(AF_INET, ip.c_str(), &v4) == 1)
      throw Error("The address " + std::string(url) +
                  " puts an IPv4 address in brackets, so it cannot be split.");
  }
  throw Error("The address " + std::string(url) +
              " has no valid IPv6 address between the brackets of its host, so it cannot be "
              "split.");
}

}  // namespace

UrlSplit url_split(std::string_view input) {
  std::string url = clean(input);
  UrlSplit out;
  std::size_t at = 0;
  auto colon = url.find(':');
  if (colon != std::string::npos && colon > 0 &&
      ((url[0] >= 'a' && url[0] <= 'z') || (url[0] >= 'A' && url[0] <= 'Z')) &&
      std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), scheme_char)) {
    out.scheme = url.substr(0, colon);
    for (char& c : out.scheme)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    at = colon + 1;
  }
  std::string_view rest(url);
  rest.remove_prefix(at);
  if (rest.substr(0, 2) == "//") {
    auto end = rest.find_first_of("/?#", 2);
    if (end == std::string_view::npos) end = rest.size();
    out.netloc = std::string(rest.substr(2, end - 2));
    rest.remove_prefix(end);
    check_bracketed(out.netloc, input);
  }
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    out.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    out.query = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  out.path = std::string(rest);
  return out;
}

std::string_view netloc_host(std::string_view netloc) {
  if (auto at = netloc.rfind('@'); at != std::string_view::npos) netloc.remove_prefix(at + 1);
  if (netloc.starts_with('[')) {
    auto close = netloc.find(']');
    return close == std::string_view::npos ? netloc.substr(1) : netloc.substr(1, close - 1);
  }
  return netloc.substr(0, netloc.find(':'));
}

std::string url_split_host(std::string_view url) {
  return ascii_lower(netloc_host(url_split(url).netloc));
}

}  // namespace zelto
