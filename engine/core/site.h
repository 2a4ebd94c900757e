// One web site as every module names it. A site is written three ways:
// the address a person reads ("127.0.0.1:45939", "example.com",
// "[::1]:8080"), the key a run folder is named by ("127.0.0.1_45939",
// "ipv6-0-0-0-0-0-0-0-1_8080") and the bare host; a full start address
// ("https://www.Example.com/shop") names its site too. `site_of` reads any
// of them once; two spellings name the same site when their scheme-less
// host AND port agree.
//
// Rules, with the input that motivated each:
// - case and one leading "www." do not count: "WWW.Example.com" is
//   "example.com";
// - the usual ports do not count: "example.com:443" and "http://example.com:80/"
//   are "example.com" (the key has no scheme, so both 80 and 443 are usual);
// - any other port does: "127.0.0.1:40737" and "127.0.0.1:45939" are two
//   sites, and neither is "127.0.0.1";
// - an IPv6 literal is kept in its short form: "[0:0::1]" is "[::1]".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zelto {

struct Site {
  std::string host;  // lower case, no "www.", an IPv6 literal without brackets
  std::string port;  // decimal digits; empty for the usual port

  bool empty() const { return host.empty(); }
  // The spelling for people: "127.0.0.1:45939", "[::1]:8080", "example.com".
  std::string address() const;
  // The spelling for folder names: only [a-z0-9.-], the port joined by "_".
  std::string key() const;
  bool operator==(const Site&) const = default;
};

// The site any spelling names; an empty Site when it names none.
Site site_of(std::string_view spelling);

// The address of the site a spelling names; text that names no site comes
// back trimmed and in lower case, so it still compares with itself.
std::string address_of(std::string_view spelling);

// True when both spellings name one (non-empty) site.
bool same_site(std::string_view a, std::string_view b);

// The names a site's folder may have, the site's key first, then the
// spellings earlier versions kept folders under: its address and the text
// as given, in lower case without one leading "www.". A reader takes the
// first that exists; a new folder takes the first.
std::vector<std::string> folder_names(std::string_view spelling);

// The folder under `root` a module keeps a site's files in: the first of
// folder_names() that is a folder; else, when `earlier` (the name an
// earlier version kept the site under, its host alone: "127.0.0.1" for
// 127.0.0.1:41801) is a folder, a copy of it made once under the site's
// key, so the site keeps what it had and the site that name now means
// (the host on its usual port) keeps its own; else root/key, not created.
// Empty when the spelling names no site.
std::filesystem::path site_folder_in(const std::filesystem::path& root, std::string_view spelling,
                                     std::string_view earlier = "");

}  // namespace zelto
