#include <arpa/inet.h>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <algorithm>

#include "core/regex.h"
#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "urls.h"

namespace zelto::checks::indexation {

namespace {

const Regex IPV_FUTURE(R"(\Av[a-fA-F0-9]+\..+\Z)");

bool scheme_char(char ch) {
  return std::isalnum(static_cast<unsigned char>(ch)) || ch == '+' || ch == '-' || ch == '.';
}

bool is_ascii(std::string_view s) {
  for (char ch : s) {
    if (static_cast<unsigned char>(ch) > 0x7f) return false;
  }
  return true;
}

bool bracketed_host_ok(const std::string& h) {
  if (h.starts_with("v")) return IPV_FUTURE.test(h);
  std::string addr = h.substr(0, h.find('%'));
  if (h.find('%') != std::string::npos && h.size() == addr.size() + 1) return false;
  in6_addr out;
  return inet_pton(AF_INET6, addr.c_str(), &out) == 1;
}

// A non-ASCII authority whose compatibility form gains a delimiter.
bool netloc_ok(const std::string& netloc) {
  if (netloc.empty() || is_ascii(netloc)) return true;
  std::string n;
  for (char ch : netloc) {
    if (ch != '@' && ch != ':' && ch != '#' && ch != '?') n += ch;
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return true;
  icu::UnicodeString folded = nfkc->normalize(icu::UnicodeString::fromUTF8(n), status);
  if (U_FAILURE(status)) return true;
  std::string out;
  folded.toUTF8String(out);
  if (out == n) return true;
  return out.find_first_of("/?#@:") == std::string::npos;
}

int hex(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<UrlParts> urlsplit(std::string_view url) {
  std::size_t i = 0;
  while (i < url.size() && static_cast<unsigned char>(url[i]) <= 0x20) ++i;
  std::string s;
  for (char ch : url.substr(i)) {
    if (ch != '\t' && ch != '\r' && ch != '\n') s += ch;
  }
  UrlParts p;
  std::string_view rest = s;
  auto colon = rest.find(':');
  if (colon != std::string_view::npos && colon > 0 &&
      std::isalpha(static_cast<unsigned char>(rest[0])) &&
      std::all_of(rest.begin(), rest.begin() + colon, scheme_char)) {
    p.scheme = ascii_lower(rest.substr(0, colon));
    rest.remove_prefix(colon + 1);
  }
  if (rest.starts_with("//")) {
    auto end = rest.find_first_of("/?#", 2);
    p.netloc = std::string(rest.substr(2, end == std::string_view::npos ? end : end - 2));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    bool open = p.netloc.find('[') != std::string::npos;
    bool close = p.netloc.find(']') != std::string::npos;
    if (open != close) return std::nullopt;
    if (open) {
      std::string inside = p.netloc.substr(p.netloc.find('[') + 1);
      inside = inside.substr(0, inside.find(']'));
      if (!bracketed_host_ok(inside)) return std::nullopt;
    }
  }
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    p.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    p.query = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  p.path = std::string(rest);
  if (!netloc_ok(p.netloc)) return std::nullopt;
  return p;
}

std::string pct_decode(std::string_view s, bool plus) {
  std::string out;
  out.reserve(s.size());
  std::string bytes;  // a run of escaped bytes, decoded together
  auto flush = [&] {
    if (!bytes.empty()) out += repair_utf8(bytes);
    bytes.clear();
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      bytes += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
      continue;
    }
    flush();
    out += plus && s[i] == '+' ? ' ' : s[i];
  }
  flush();
  return out;
}

Pairs qs(std::string_view u) {
  std::string_view rest = u.substr(0, u.find('#'));
  auto q = rest.find('?');
  Pairs out;
  if (q == std::string_view::npos) return out;
  std::string_view query = rest.substr(q + 1);
  for (;;) {
    auto amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    if (!piece.empty()) {
      auto eq = piece.find('=');
      std::string_view name = piece.substr(0, eq);
      std::string_view value = eq == std::string_view::npos ? "" : piece.substr(eq + 1);
      out.emplace_back(pct_decode(name, true), pct_decode(value, true));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

std::vector<std::string> segs(std::string_view u) {
  std::string path = path_of(u);
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) out.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char32_t cp : to_u32(s)) {
    auto t = static_cast<UNumericType>(u_getIntPropertyValue(cp, UCHAR_NUMERIC_TYPE));
    if (t != U_NT_DECIMAL && t != U_NT_DIGIT) return false;
  }
  return true;
}

}  // namespace zelto::checks::indexation
