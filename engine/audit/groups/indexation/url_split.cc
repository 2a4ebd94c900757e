/*
 * Splits URL text and decodes its pieces for the URL rules. urlsplit puts an extra authority check
 * on top of core's splitter and turns its errors into an empty result. qs and segs cut the text at
 * its delimiters first; qs then decodes each name and value, so an escaped "&" or "=" stays part
 * of the data, while segs returns segments undecoded.
 */
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <algorithm>

#include "core/text.h"
#include "core/url_split.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "urls.h"

namespace zelto::checks::indexation {

namespace {

bool is_ascii(std::string_view s) {
  for (char ch : s) {
    if (static_cast<unsigned char>(ch) > 0x7f) return false;
  }
  return true;
}

// A non-ASCII authority whose compatibility form gains a delimiter.
bool netloc_ok(const std::string& netloc) {
  // ASCII text does not change under NFKC, so it needs no folding.
  if (netloc.empty() || is_ascii(netloc)) return true;
  std::string n;
  for (char ch : netloc) {
    // Delimiters already present, such as a port's colon, are dropped so that only those gained by
    // folding count. U+2100 folds to "a/c" and so fails the check.
    if (ch != '@' && ch != ':' && ch != '#' && ch != '?') n += ch;
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  // When ICU fails, the authority is accepted unchecked.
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
  UrlSplit split;
  try {
    split = url_split(url);
  } catch (const Error&) {
    return std::nullopt;
  }
  if (!netloc_ok(split.netloc)) return std::nullopt;
  return UrlParts{std::move(split.scheme), std::move(split.netloc), std::move(split.path),
                  std::move(split.query), std::move(split.fragment)};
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
      // Bytes are gathered, not decoded singly, because one character may span several escapes:
      // %E2%82%AC is a single euro sign.
      bytes += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
      continue;
    }
    // The pending run must be written before the literal character to keep the order.
    flush();
    out += plus && s[i] == '+' ? ' ' : s[i];
  }
  flush();
  return out;
}

Pairs qs(std::string_view u) {
  // The fragment goes first, so a "?" after "#" starts no query.
  std::string_view rest = u.substr(0, u.find('#'));
  auto q = rest.find('?');
  Pairs out;
  if (q == std::string_view::npos) return out;
  std::string_view query = rest.substr(q + 1);
  for (;;) {
    auto amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    if (!piece.empty()) {
      // Only the first "=" divides: "a=b=c" gives ("a", "b=c"), and a bare "a" gives ("a", "").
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
    // Superscript two counts as a digit, a one-half sign does not.
    if (t != U_NT_DECIMAL && t != U_NT_DIGIT) return false;
  }
  return true;
}

}  // namespace zelto::checks::indexation
