// URL normal form and the same-site test: every address the crawler meets
// is brought into one form so one page has one address everywhere.
//
// Splitting and resolving follow RFC 3986 (section 5.2 for references) in
// the lenient way browsers and Python's urllib read real pages:
//  - "http:g" against an http base is resolved relative to the base (the
//    RFC's non-strict reading);
//  - ".." above the root is dropped ("../../../g" gives "/g");
//  - empty segments of a relative reference are dropped ("d//e" gives
//    "/b/d/e"), an absolute path keeps them ("/x//y" stays).
// The normal form then drops user information, default ports, fragments
// and an empty query, and brings the path to RFC 3986 section 6.2.2 form:
// escapes of unreserved characters decoded, other escapes kept with
// upper-case hex ("%2F", "%25", "%E9" stay), bytes that may not stand raw
// escaped, dot segments removed after decoding ("/%2e%2e/" is "/../").
// The server is asked for the address as it was linked, and a normal form
// normalised again is unchanged.
//
// Hosts stay in their lower-case Unicode text form (no IDNA here): a
// stored address shows the host as the site writes it. Whoever opens a
// connection converts a non-ASCII host to IDNA first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"

namespace zelto::crawl {

// An address that cannot be split (a broken bracketed host, an authority
// that changes meaning under NFKC normalisation).
class UrlError : public Error {
 public:
  using Error::Error;
};

// The parts of an address: scheme (lower case), authority, path, query and
// fragment, plus the host (lower case, absent when empty) and the port text
// taken from the authority. `bracketed` is true when the host stood in
// square brackets (an IPv6 or future-format literal).
struct SplitUrl {
  std::string scheme;
  std::string authority;
  std::string path;
  std::string query;
  std::string fragment;
  std::optional<std::string> host;
  std::string port_text;
  bool bracketed = false;
};

// Splits an address; throws UrlError for an address that cannot be split.
SplitUrl split_url(std::string_view url);

// The host of split_url(url) (lower case); "" when it has none or the
// address cannot be split.
std::string host_of(std::string_view url);

// An address and its parts, split once and handed to everyone who reads it
// (scope, growth, groups, account, store).
struct Address {
  std::string text;
  SplitUrl parts;
};

// The address split once; throws UrlError for one that cannot be split.
Address parse_address(std::string text);

// The path of an address, "/" for an empty one.
std::string path_of(const SplitUrl& parts);
// The path of an address ("/" for an empty one), or "" when the address
// cannot be split.
std::string path_of(std::string_view url);

// The normal form of url (resolved against base when base is given and not
// empty), or nullopt when the address cannot be crawled. Never throws.
std::optional<std::string> normalize(std::string_view url,
                                     std::optional<std::string_view> base = std::nullopt);

// The same against a base already split (base_parts of base): for the many
// references of one page.
std::optional<std::string> normalize(std::string_view url, std::string_view base,
                                     const SplitUrl& base_parts);

// The quick path normalize takes for the common address: an absolute
// "http://" or "https://" address of printable ASCII whose host is lower
// case (letters, digits, ".", "-", "_") with at most a non-default port
// written without leading zeros, and whose path holds no "%", no character
// that must be escaped and no "." or ".." segment. Its normal form is the
// address itself without its fragment and empty query, with "/" for an
// empty path, whatever the base. Nullopt for any other address, which the
// full rules handle.
std::optional<std::string> quick_normal_form(std::string_view url);

// normalize by the full rules alone, never the quick path: the reference
// the quick path is held to.
std::optional<std::string> normalize_in_full(std::string_view url,
                                             std::optional<std::string_view> base = std::nullopt);

// normalize(href, base) for the many references of one page, the base
// split once. Against a base already in the normal form, the two commonest
// references skip the full rules: a fragment alone gives the base, and an
// absolute path ("/a/b?c") of printable ASCII is joined to the base's
// scheme and authority and checked by the quick path of the normal form.
class BaseResolver {
 public:
  explicit BaseResolver(std::string base);
  std::optional<std::string> operator()(std::string_view href) const;
  const std::string& base() const { return base_; }

 private:
  std::optional<std::string> joined(std::string_view href) const;

  std::string base_;
  std::optional<SplitUrl> parts_;  // none when base is empty or cannot be split
  std::string origin_;             // scheme://authority of a base in normal form, else ""
};

// True when the host of url is root_host, or "www." + root_host, or
// root_host is "www." + that host. Throws UrlError for an address that
// cannot be split.
bool same_site(std::string_view url, std::string_view root_host);

// The site as the window names it: host and port (but not 80 or 443) in
// lower case, without "www."; empty for an address that cannot be split.
// A site's saved access is kept under this key.
std::string site_key(std::string_view url);
// The same test on an address already split.
bool same_site(const SplitUrl& parts, std::string_view root_host);

// The non-empty segments of a path, in order ("/a//b/" gives "a", "b").
std::vector<std::string_view> path_segments(std::string_view path);

}  // namespace zelto::crawl
