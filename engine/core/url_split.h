// The standard URL split: scheme, network location, path, query and
// fragment, as Python's urllib.parse.urlsplit gives them. White space and
// control characters (up to U+0020) at the start are ignored, tab, CR and
// LF are dropped anywhere, and nothing is decoded: percent-escapes, spaces
// and case stay as written (the scheme alone is lower-cased).
//
//   auto p = url_split("https://e.com/a%20b?x=1#top");
//   // p.path == "/a%20b", p.query == "x=1", p.fragment == "top"
#pragma once

#include <string>
#include <string_view>

#include "core/errors.h"

namespace zelto {

struct UrlSplit {
  std::string scheme;
  std::string netloc;
  std::string path;
  std::string query;
  std::string fragment;
};

// Throws zelto::Error for an address whose host brackets do not pair up or
// hold no IPv6 (or IPvFuture) address, as the standard splitter does.
UrlSplit url_split(std::string_view url);

// The host in a network location, as it is written: what follows the last
// "@", up to the first ":" (the port); for a host in square brackets (an
// IPv6 literal) what stands inside them, or all after "[" when "]" is
// missing.
//
//   netloc_host("u:p@Shop.Test:8080")   // "Shop.Test"
//   netloc_host("[::1]:80")             // "::1"
std::string_view netloc_host(std::string_view netloc);

// netloc_host of url_split(url) in ASCII lower case; "" when there is
// none. Throws as url_split does.
std::string url_split_host(std::string_view url);

}  // namespace zelto
