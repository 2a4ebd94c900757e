// The bot-protection detector. What each vendor leaves in an answer is
// data: the table below, searched in order, the first hit wins. Page
// markers come first (they say what kind of page it is), then headers and
// cookies (which only name who answered).
#include <algorithm>
#include <array>

#include "access.h"
#include "core/text.h"

namespace zelto::access {

namespace {

enum class Where { Body, Header, Cookie };

struct Signature {
  std::string_view vendor;  // empty: no vendor (a generic country page)
  Where where;
  std::string_view name;    // header or cookie name (lower case); unused for the body
  std::string_view needle;  // lower-case text the value or body holds ("" = any value)
  std::string_view kind;
};

constexpr std::string_view CF = "Cloudflare", DD = "DataDome", PX = "PerimeterX (HUMAN)",
                           IM = "Imperva", AK = "Akamai";

constexpr std::array<Signature, 31> kSignatures{{
    // Pages a person must pass.
    {DD, Where::Body, "", "captcha-delivery.com", "interactive"},
    {PX, Where::Body, "", "px-captcha", "interactive"},
    {PX, Where::Body, "", "press & hold", "interactive"},
    {CF, Where::Body, "", "cf-turnstile", "interactive"},
    {IM, Where::Body, "", "hcaptcha.com", "interactive"},
    // Pages a browser passes on its own.
    {CF, Where::Body, "", "/cdn-cgi/challenge-platform/", "challenge"},
    {CF, Where::Body, "", "<title>just a moment...</title>", "challenge"},
    {AK, Where::Body, "", "_sec/cp_challenge", "challenge"},
    {IM, Where::Body, "", "_incapsula_resource", "challenge"},
    {PX, Where::Body, "", "_pxappid", "challenge"},
    // Block pages.
    {CF, Where::Body, "", "attention required! | cloudflare", "block"},
    {CF, Where::Body, "", "cf-error-details", "block"},
    {IM, Where::Body, "", "incapsula incident id", "block"},
    {AK, Where::Body, "", "errors.edgesuite.net", "block"},
    {DD, Where::Body, "", "datadome", "block"},
    {PX, Where::Body, "", "perimeterx", "block"},
    // Pages that keep a country out.
    {"", Where::Body, "", "not available in your country", "geo"},
    {"", Where::Body, "", "not available in your region", "geo"},
    {"", Where::Body, "", "unavailable in your country", "geo"},
    {"", Where::Body, "", "not available in your location", "geo"},
    // Who answered, on a refused answer.
    {CF, Where::Header, "cf-mitigated", "challenge", "challenge"},
    {DD, Where::Header, "x-datadome", "", "block"},
    {DD, Where::Header, "x-datadome-cid", "", "block"},
    {IM, Where::Header, "x-iinfo", "", "block"},
    {IM, Where::Header, "x-cdn", "incapsula", "block"},
    {AK, Where::Header, "server", "akamaighost", "block"},
    {DD, Where::Cookie, "datadome", "", "block"},
    {PX, Where::Cookie, "_pxhd", "", "block"},
    {PX, Where::Cookie, "_px3", "", "block"},
    {IM, Where::Cookie, "incap_ses_", "", "block"},
    {AK, Where::Cookie, "_abck", "", "block"},
}};

// Bytes of the body searched for markers.
constexpr std::size_t kBodyScan = 200000;

// The cookie names a Set-Cookie value sets (its first name=value pair).
std::string cookie_name(std::string_view set_cookie) {
  auto eq = set_cookie.find('=');
  return ascii_lower(strip(set_cookie.substr(0, eq)));
}

Detected hit(const Signature& s, std::string evidence) {
  Detected d;
  if (!s.vendor.empty()) d.vendor = std::string(s.vendor);
  d.kind = std::string(s.kind);
  d.evidence = std::move(evidence);
  return d;
}

}  // namespace

std::optional<Detected> detect(int status, const HeaderPairs& headers, std::string_view body) {
  const std::string page = ascii_lower(body.substr(0, std::min(body.size(), kBodyScan)));
  const bool refused = status >= 400;
  for (const Signature& s : kSignatures) {
    if (s.where == Where::Body) {
      // A page that names a vendor or a country rule is only a block page
      // when the site refused the answer; challenge pages count always.
      if (!refused && (s.kind == "block" || s.kind == "geo")) continue;
      if (page.find(s.needle) != std::string::npos)
        return hit(s, "the page holds \"" + std::string(s.needle) + "\"");
      continue;
    }
    if (!refused) continue;
    for (const auto& [name, value] : headers) {
      std::string n = ascii_lower(name);
      if (s.where == Where::Header) {
        if (n != s.name) continue;
        std::string v = ascii_lower(strip(value));
        if (!s.needle.empty() && v.find(s.needle) == std::string::npos) continue;
        return hit(s, "header " + n + ": " + std::string(strip(value)).substr(0, 80));
      }
      if (n != "set-cookie") continue;
      std::string c = cookie_name(value);
      if (s.name.ends_with('_') ? c.starts_with(s.name) : c == s.name) return hit(s, "cookie " + c);
    }
  }
  return std::nullopt;
}

}  // namespace zelto::access
