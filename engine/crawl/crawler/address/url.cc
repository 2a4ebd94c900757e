// Splitting, resolving and normalising addresses; see url.h for the rules
// and where they depart from RFC 3986.
#include "address/url.h"

#include "core/reference.h"
#include "core/site.h"

#include <arpa/inet.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <array>
#include <vector>

namespace zelto::crawl {
namespace {

// A host holding one of these has no normal form: no crawlable host is
// written with them, and they mark text that is not an address at all.
constexpr std::string_view kRejectedHostAscii = " \"'<>{}|\\^`";
constexpr std::array<std::string_view, 4> kRejectedHostQuotes = {"\u201C", "\u201D", "\u2018",
                                                                 "\u2019"};

// Characters other than ASCII letters and digits that stay unencoded in a path.
constexpr std::string_view kPathSafe = "/%:@!$&'()*+,;=-._~";

constexpr std::string_view kSchemeChars = "+-.";

bool is_ascii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

bool is_ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_ascii_alnum(char c) {
  return is_ascii_alpha(c) || is_ascii_digit(c);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

icu::UnicodeString to_icu(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string from_icu(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Full Unicode lower-case mapping, not locale-sensitive.
std::string lowered(std::string_view text) {
  if (is_ascii(text)) return ascii_lowered(text);
  icu::UnicodeString u = to_icu(text);
  u.toLower(icu::Locale::getRoot());
  return from_icu(u);
}

// Decodes one UTF-8 code point at text[i]; a broken byte reads as U+FFFD
// of length 1.
char32_t decode_at(std::string_view text, std::size_t i, std::size_t& length) {
  auto b = static_cast<unsigned char>(text[i]);
  length = 1;
  if (b < 0x80) return b;
  std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (need == 0 || i + need > text.size()) return 0xFFFD;
  char32_t cp = b & (0x7F >> need);
  for (std::size_t k = 1; k < need; ++k) {
    auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (c & 0x3F);
  }
  length = need;
  return cp;
}

bool is_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Removes Unicode white space at both ends.
std::string_view trimmed(std::string_view text) {
  std::size_t length = 0;
  while (!text.empty() && is_white(decode_at(text, 0, length))) text.remove_prefix(length);
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
      --start;
    char32_t c = decode_at(text, start, length);
    if (start + length != text.size() || !is_white(c)) break;
    text.remove_suffix(length);
  }
  return text;
}

[[noreturn]] void fail_split(std::string_view url, std::string_view why) {
  throw UrlError("The address \"" + std::string(url) + "\" cannot be read: " + std::string(why) +
                 ". Check how the address is written.");
}

// "v" + hex digits + "." + at least one character (RFC 3986 IPvFuture).
bool is_ip_future(std::string_view host) {
  if (host.empty() || (host[0] != 'v' && host[0] != 'V')) return false;
  std::size_t i = 1;
  while (i < host.size() && hex_value(host[i]) >= 0) ++i;
  return i > 1 && i + 1 < host.size() && host[i] == '.';
}

// An IPv6 address, optionally with a non-empty zone after "%".
bool is_ipv6(std::string_view host) {
  std::size_t percent = host.find('%');
  std::string address(host.substr(0, percent));
  if (percent != std::string_view::npos) {
    std::string_view zone = host.substr(percent + 1);
    if (zone.empty() || zone.find('%') != std::string_view::npos) return false;
  }
  in6_addr parsed{};
  return inet_pton(AF_INET6, address.c_str(), &parsed) == 1;
}

// Brackets must pair up and hold an IPv6 or future-format literal with at
// most ":" and a port after them; a non-ASCII authority must not gain
// delimiters under NFKC ("\uFF1A" would otherwise smuggle in a ":").
void check_authority(std::string_view url, std::string_view authority) {
  bool open = authority.find('[') != std::string_view::npos;
  bool close = authority.find(']') != std::string_view::npos;
  if (open != close) fail_split(url, "its host has an unbalanced square bracket");
  if (open) {
    std::size_t at = authority.rfind('@');
    std::string_view hostport = at == std::string_view::npos ? authority : authority.substr(at + 1);
    std::size_t bracket = hostport.find('[');
    if (bracket != std::string_view::npos) {
      if (bracket > 0) fail_split(url, "text stands before the bracketed host");
      std::string_view inside = hostport.substr(bracket + 1);
      std::size_t end = inside.find(']');
      std::string_view host = inside.substr(0, end);
      std::string_view after = end == std::string_view::npos ? "" : inside.substr(end + 1);
      if (!after.empty() && after[0] != ':')
        fail_split(url, "text other than a port follows the bracketed host");
      if (!is_ip_future(host) && !is_ipv6(host))
        fail_split(url, "the bracketed host is not an IPv6 address");
    }
  }
  if (is_ascii(authority)) return;
  std::string bare;
  for (char c : authority)
    if (c != '@' && c != ':') bare.push_back(c);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) fail_split(url, "Unicode normalisation is unavailable");
  std::string normal = from_icu(nfkc->normalize(to_icu(bare), status));
  if (U_FAILURE(status) || normal == bare) return;
  if (normal.find_first_of("/?#@:") != std::string::npos)
    fail_split(url, "its host holds characters that normalise to delimiters");
}

void split_host_port(SplitUrl& out) {
  std::string_view hostinfo = out.authority;
  std::size_t at = hostinfo.rfind('@');
  if (at != std::string_view::npos) hostinfo.remove_prefix(at + 1);
  std::string_view host;
  std::string_view port;
  std::size_t bracket = hostinfo.find('[');
  if (bracket != std::string_view::npos) {
    std::string_view inside = hostinfo.substr(bracket + 1);
    std::size_t end = inside.find(']');
    host = inside.substr(0, end);
    if (end != std::string_view::npos) {
      std::string_view after = inside.substr(end + 1);
      std::size_t colon = after.find(':');
      if (colon != std::string_view::npos) port = after.substr(colon + 1);
    }
    out.bracketed = true;
  } else {
    std::size_t colon = hostinfo.find(':');
    host = hostinfo.substr(0, colon);
    if (colon != std::string_view::npos) port = hostinfo.substr(colon + 1);
  }
  if (!host.empty()) out.host = lowered(host);
  out.port_text = std::string(port);
}

// The port number, nullopt when there is none, -1 when the text is not a
// valid port (not all ASCII digits, or above 65535).
std::optional<long> port_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) return -1;
    value = value * 10 + (c - '0');
    if (value > 65535) return -1;
  }
  return value;
}

std::vector<std::string_view> split_segments(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

std::string assemble(std::string_view scheme, std::string_view authority, std::string_view path,
                     std::string_view query, std::string_view fragment) {
  std::string out;
  out.reserve(scheme.size() + authority.size() + path.size() + query.size() + fragment.size() + 6);
  out.append(scheme).append("://").append(authority);
  if (!authority.empty() && !path.empty() && path[0] != '/') out.push_back('/');
  out.append(path);
  if (!query.empty()) out.append("?").append(query);
  if (!fragment.empty()) out.append("#").append(fragment);
  return out;
}

// The path of a relative reference resolved against the base path.
std::string merged_path(std::string_view base_path, std::string_view ref_path) {
  std::vector<std::string_view> segments;
  if (!ref_path.empty() && ref_path[0] == '/') {
    segments = split_segments(ref_path);
  } else {
    segments = split_segments(base_path);
    if (!segments.back().empty()) segments.pop_back();
    for (std::string_view s : split_segments(ref_path)) segments.push_back(s);
    // Drop the empty segments between the first and the last, so "d//e"
    // or a base with "//" do not leave double slashes.
    std::vector<std::string_view> kept;
    kept.reserve(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i)
      if (i == 0 || i + 1 == segments.size() || !segments[i].empty()) kept.push_back(segments[i]);
    segments.swap(kept);
  }
  std::vector<std::string_view> resolved;
  resolved.reserve(segments.size());
  for (std::string_view s : segments) {
    if (s == "..") {
      if (!resolved.empty()) resolved.pop_back();
    } else if (s != ".") {
      resolved.push_back(s);
    }
  }
  if (segments.back() == "." || segments.back() == "..") resolved.emplace_back();
  std::string path;
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    if (i > 0) path.push_back('/');
    path.append(resolved[i]);
  }
  if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
  return path;
}

// Resolves a reference against a base address; throws UrlError when
// either cannot be split.
std::string resolve(std::string_view ref, std::string_view base, const SplitUrl& b) {
  if (ref.empty()) return std::string(base);
  SplitUrl r = split_url(ref);
  const std::string& scheme = r.scheme.empty() ? b.scheme : r.scheme;
  if (scheme != b.scheme) return std::string(ref);
  if (!r.authority.empty()) return assemble(scheme, r.authority, r.path, r.query, r.fragment);
  if (r.path.empty())
    return assemble(scheme, b.authority, b.path, r.query.empty() ? b.query : r.query, r.fragment);
  return assemble(scheme, b.authority, merged_path(b.path, r.path), r.query, r.fragment);
}

bool is_unreserved(unsigned char c) {
  return is_ascii_alnum(static_cast<char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool is_escape_at(std::string_view text, std::size_t i) {
  return text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
         hex_value(text[i + 2]) >= 0;
}

void append_escape(std::string& out, unsigned char b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 0xF]);
}

// A decoded hex digit right after a stray "%" would make a new escape that
// the next pass reads differently ("%4%341" must not become "%441").
bool would_join_stray_percent(const std::string& out, unsigned char b) {
  if (hex_value(static_cast<char>(b)) < 0) return false;
  std::size_t n = out.size();
  return (n >= 1 && out[n - 1] == '%') || (n >= 2 && out[n - 2] == '%');
}

// RFC 3986 section 6.2.2: escapes of unreserved characters are decoded,
// every other escape keeps its byte with upper-case hex digits, and a byte
// that may not stand raw in a path (a space, a bracket, any non-ASCII byte)
// is escaped. Nothing else changes: "%2F", "%25" and "%E9" stay as linked.
std::string normal_escapes(std::string_view path) {
  std::string out;
  out.reserve(path.size() + 8);
  for (std::size_t i = 0; i < path.size();) {
    if (is_escape_at(path, i)) {
      auto b = static_cast<unsigned char>(hex_value(path[i + 1]) * 16 + hex_value(path[i + 2]));
      if (is_unreserved(b) && !would_join_stray_percent(out, b)) {
        out.push_back(static_cast<char>(b));
      } else {
        append_escape(out, b);
      }
      i += 3;
      continue;
    }
    char c = path[i++];
    if (is_ascii_alnum(c) || kPathSafe.find(c) != std::string_view::npos) {
      out.push_back(c);
    } else {
      append_escape(out, static_cast<unsigned char>(c));
    }
  }
  return out;
}

std::string normal_path(std::string_view path) {
  return remove_dot_segments(normal_escapes(path.empty() ? "/" : path));
}

bool is_rejected_host(std::string_view host) {
  if (host.find_first_of(kRejectedHostAscii) != std::string_view::npos) return true;
  for (std::string_view quote : kRejectedHostQuotes)
    if (host.find(quote) != std::string_view::npos) return true;
  return false;
}

std::optional<std::string> normal_form(std::string_view url) {
  SplitUrl s = split_url(url);
  if (s.scheme != "http" && s.scheme != "https") return std::nullopt;
  std::string host = s.host ? lowered(*s.host) : std::string();
  if (host.empty() || is_rejected_host(host)) return std::nullopt;
  std::optional<long> port = port_number(s.port_text);
  if (port && *port < 0) return std::nullopt;
  if (s.bracketed) host = "[" + host + "]";
  if (port && *port != 0 && !(*port == 80 && s.scheme == "http") &&
      !(*port == 443 && s.scheme == "https"))
    host += ":" + std::to_string(*port);
  std::string path = normal_path(s.path);
  return assemble(s.scheme, host, path, s.query, "");
}

}  // namespace

SplitUrl split_url(std::string_view url) {
  std::string text;
  std::size_t i = 0;
  while (i < url.size() && static_cast<unsigned char>(url[i]) <= 0x20) ++i;
  text.reserve(url.size() - i);
  for (; i < url.size(); ++i)
    if (url[i] != '\t' && url[i] != '\n' && url[i] != '\r') text.push_back(url[i]);

  SplitUrl out;
  std::string_view rest = text;
  std::size_t colon = rest.find(':');
  if (colon != std::string_view::npos && colon > 0 && is_ascii_alpha(rest[0])) {
    bool scheme = true;
    for (std::size_t k = 0; k < colon && scheme; ++k)
      scheme = is_ascii_alnum(rest[k]) || kSchemeChars.find(rest[k]) != std::string_view::npos;
    if (scheme) {
      out.scheme = ascii_lowered(rest.substr(0, colon));
      rest.remove_prefix(colon + 1);
    }
  }
  if (rest.starts_with("//")) {
    std::size_t end = rest.find_first_of("/?#", 2);
    out.authority = std::string(rest.substr(2, end == std::string_view::npos ? end : end - 2));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  check_authority(url, out.authority);
  std::size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    out.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  std::size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    out.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  out.path = std::string(rest);
  split_host_port(out);
  return out;
}

std::string host_of(std::string_view url) {
  try {
    return split_url(url).host.value_or("");
  } catch (const UrlError&) {
    return "";
  }
}

namespace {

// Dropping user information can unbalance a bracket ("http://[:x@y]/"): a
// normal form that cannot be split again is no address to crawl.
std::optional<std::string> checked(std::optional<std::string> n) {
  if (n) split_url(*n);
  return n;
}

}  // namespace

namespace {

bool is_quick_host_char(char c) {
  return (c >= 'a' && c <= 'z') || is_ascii_digit(c) || c == '.' || c == '-' || c == '_';
}

// ":" and a port the normal form writes as it stands: 1 to 65535 without
// leading zeros, not the scheme's default.
bool is_quick_port(std::string_view port, bool https) {
  if (port.empty() || port.size() > 5 || port[0] == '0') return false;
  long value = 0;
  for (char c : port) {
    if (!is_ascii_digit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return value <= 65535 && value != (https ? 443 : 80);
}

// Where the host of an address in the quick form ("http://" or "https://",
// a lower-case host, a port the normal form keeps) ends and where its
// authority ends; nullopt for any other address.
struct QuickAuthority {
  std::size_t host_at;
  std::size_t host_end;
  std::size_t end;
};

std::optional<QuickAuthority> quick_authority(std::string_view url) {
  const bool https = url.starts_with("https://");
  if (!https && !url.starts_with("http://")) return std::nullopt;
  const std::size_t host_at = https ? 8 : 7;
  std::size_t at = host_at;
  while (at < url.size() && is_quick_host_char(url[at])) ++at;
  if (at == host_at) return std::nullopt;
  const std::size_t host_end = at;
  if (at < url.size() && url[at] == ':') {
    std::size_t port_at = ++at;
    while (at < url.size() && is_ascii_digit(url[at])) ++at;
    if (!is_quick_port(url.substr(port_at, at - port_at), https)) return std::nullopt;
  }
  if (at < url.size() && url[at] != '/' && url[at] != '?' && url[at] != '#') return std::nullopt;
  return QuickAuthority{host_at, host_end, at};
}

bool is_quick_path_char(char c) {
  return is_ascii_alnum(c) || (c != '%' && kPathSafe.find(c) != std::string_view::npos);
}

bool has_dot_segment(std::string_view path) {
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t slash = path.find('/', start);
    std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    std::string_view segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}

std::optional<std::string> normalize_fully(std::string_view url,
                                           std::optional<std::string_view> base) {
  try {
    if (!base || base->empty()) return checked(normal_form(url));
    if (trimmed(url).empty()) return checked(normal_form(*base));
    SplitUrl base_parts = split_url(*base);
    return checked(normal_form(resolve(trimmed(url), *base, base_parts)));
  } catch (const UrlError&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> quick_normal_form(std::string_view url) {
  for (char c : url)
    if (c < 0x21 || c > 0x7E) return std::nullopt;
  const std::optional<QuickAuthority> authority = quick_authority(url);
  if (!authority) return std::nullopt;
  const std::size_t path_at = authority->end;
  std::size_t at = path_at;
  while (at < url.size() && is_quick_path_char(url[at])) ++at;
  std::string_view path = url.substr(path_at, at - path_at);
  if (has_dot_segment(path)) return std::nullopt;
  std::size_t end = url.find('#', at);
  if (end == std::string_view::npos) end = url.size();
  if (at < end && url[at] != '?') return std::nullopt;
  if (at + 1 == end) end = at;  // an empty query
  std::string out;
  out.reserve(end + 1);
  out.append(url.substr(0, path_at));
  if (path.empty()) out.push_back('/');
  out.append(url.substr(path_at, end - path_at));
  return out;
}

std::optional<std::string> normalize_in_full(std::string_view url,
                                             std::optional<std::string_view> base) {
  return normalize_fully(url, base);
}

std::optional<std::string> normalize(std::string_view url, std::optional<std::string_view> base) {
  // A base that cannot be split makes every reference fail, so the quick
  // path only answers without one.
  if (!base || base->empty()) {
    if (auto quick = quick_normal_form(url)) return quick;
  }
  return normalize_fully(url, base);
}

std::optional<std::string> normalize(std::string_view url, std::string_view base,
                                     const SplitUrl& base_parts) {
  if (auto quick = quick_normal_form(url)) return quick;
  try {
    return checked(normal_form(resolve(trimmed(url), base, base_parts)));
  } catch (const UrlError&) {
    return std::nullopt;
  }
}

BaseResolver::BaseResolver(std::string base) : base_(std::move(base)) {
  if (base_.empty()) return;
  try {
    parts_ = split_url(base_);
  } catch (const UrlError&) {
    return;
  }
  if (quick_normal_form(base_) == base_) {
    origin_ = base_.substr(0, base_.find('/', base_.find("://") + 3));
  }
}

std::optional<std::string> BaseResolver::joined(std::string_view href) const {
  if (origin_.empty() || href.empty()) return std::nullopt;
  // The fragment goes and the base, already normal, stays as it is.
  if (href[0] == '#') return base_;
  // "//host/..." names another authority: the full rules read it.
  if (href[0] != '/' || href.starts_with("//")) return std::nullopt;
  std::string url;
  url.reserve(origin_.size() + href.size());
  url.append(origin_).append(href);
  return quick_normal_form(url);
}

std::optional<std::string> BaseResolver::operator()(std::string_view href) const {
  if (auto quick = joined(href)) return quick;
  if (!parts_)
    return normalize(href, base_.empty() ? std::nullopt : std::optional<std::string_view>(base_));
  return normalize(href, base_, *parts_);
}

Address parse_address(std::string text) {
  SplitUrl parts = split_url(text);
  return Address{std::move(text), std::move(parts)};
}

std::string path_of(const SplitUrl& parts) {
  return parts.path.empty() ? "/" : parts.path;
}

std::string path_of(std::string_view url) {
  try {
    return path_of(split_url(url));
  } catch (const UrlError&) {
    return "";
  }
}

std::string site_key(std::string_view url) {
  try {
    return site_of(split_url(url).authority).address();
  } catch (const UrlError&) {
    return "";
  }
}

namespace {

bool same_site_host(std::string_view host, std::string_view root_host) {
  if (host == root_host) return true;
  if (host.size() == root_host.size() + 4 && host.starts_with("www.") && host.ends_with(root_host))
    return true;
  return root_host.size() == host.size() + 4 && root_host.starts_with("www.") &&
         root_host.ends_with(host);
}

}  // namespace

bool same_site(std::string_view url, std::string_view root_host) {
  // An address in the quick form names its host as split_url would: a link
  // to the site itself, the common case, is answered without splitting it.
  if (const auto quick = quick_authority(url)) {
    const std::string_view host = url.substr(quick->host_at, quick->host_end - quick->host_at);
    if (same_site_host(host, root_host)) return true;
  }
  return same_site(split_url(url), root_host);
}

bool same_site(const SplitUrl& s, std::string_view root_host) {
  return same_site_host(s.host ? std::string_view(*s.host) : std::string_view(), root_host);
}

std::vector<std::string_view> path_segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t slash = path.find('/', start);
    std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace zelto::crawl
