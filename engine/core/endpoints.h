// The base addresses of the outside services the engine talks to: public
// defaults, each overridable by the environment variable
// ZELTO_ENDPOINT_<NAME> (a stand-in server for tests, a proxy, a mirror).
//
//   endpoint("GOOGLE_API")  // "https://www.googleapis.com", or $ZELTO_ENDPOINT_GOOGLE_API
//
// ZELTO_CA_FILE names a CA bundle to verify those services against in place
// of the system's.
#pragma once

#include <string>
#include <string_view>

namespace zelto {

struct Endpoint {
  std::string_view name, base;
};

inline constexpr Endpoint ENDPOINTS[] = {
    {"GOOGLE_API", "https://www.googleapis.com"},        // Drive files and uploads
    {"GOOGLE_SHEETS", "https://sheets.googleapis.com"},  // Sheets API
    {"GOOGLE_DOCS", "https://docs.google.com"},          // a spreadsheet's web address
    {"GOOGLE_OAUTH", "https://oauth2.googleapis.com"},   // the token endpoint's host
};

// The base address of a service of ENDPOINTS, without a trailing "/".
// Throws zelto::Error for a name the table does not hold.
std::string endpoint(std::string_view name);

// The CA bundle from ZELTO_CA_FILE, or "" for the system's.
std::string ca_file();

}  // namespace zelto
