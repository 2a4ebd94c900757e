// The share service client: the only road from this computer to the share
// service that keeps the sealed blobs of share links.
//
//   if (auto r = mirror::route()) ...               // direct or through the account
//   mirror::put(bid, bytes, 900);                   // stored, then checked by HEAD
//   mirror::remove(bid);                            // 200, or 404 when already gone
//   mirror::held(bid);                              // true, false, or nullopt
//   mirror::link("v", bid, key);                    // <base>/v/<bid>#<key>
//
// A blob goes straight to the share service with the direct upload token
// (the secret item "zelto-mirror-token"), else through the online account's
// server with the account's token. The route is worked out anew on every
// call; nothing is cached.
//
// Departures kept on purpose: the direct token is read from the secret store
// only (never from the environment, where every process of the user can
// read it), and a bearer token is sent only to an https address or to plain
// http on this computer (127.0.0.1 or localhost).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/byte_units.h"
#include "core/errors.h"

namespace zelto::mirror {

// The share service's address when ZELTO_MIRROR is not set.
inline constexpr std::string_view MIRROR = "https://share.zelto.app";
// The largest body the account route takes (80 MiB).
inline constexpr std::uint64_t VIA_ACCOUNT_MAX = 80 * MiB;
// The largest part the direct route takes (200 MiB).
inline constexpr std::uint64_t DIRECT_MAX = 200 * MiB;
inline constexpr std::string_view TOKEN_ITEM = "zelto-mirror-token";
inline constexpr std::string_view NO_WAY =
    // clang-format off
    "Share links go through your Zelto Online account: sign in to Zelto Online in Settings, then try again.";
// clang-format on
inline constexpr std::string_view UA = "ZeltoSEOPlatform-Share/1";

// A failure the user reads: one sentence.
class Failure : public Error {
 public:
  using Error::Error;
};

struct Route {
  std::string how;    // "direct" or "account"
  std::string where;  // the prefix a blob id is appended to
  std::string token;  // the bearer token of that route
};

struct Account {
  std::string server;  // without a trailing "/"
  std::string token;
};

// ZELTO_MIRROR (when set and not empty) or MIRROR, trailing "/" removed.
std::string base();
// The direct upload token from the secret store; "" when the item is empty,
// nullopt when the store fails.
std::optional<std::string> direct_token();
std::optional<Account> account();
std::optional<Route> route();
// The largest blob a caller may send on the route in force.
std::uint64_t piece_max();
// <base>/<kind>/<bid>, then "#" and the key when there is one.
std::string link(std::string_view kind, std::string_view bid, std::string_view key = "");
// Whether a bearer token may travel to this address: https, or plain http
// to 127.0.0.1 or localhost.
bool address_ok(std::string_view address);

// One PUT or DELETE on the route of the moment; the status. `data` null: no
// body. The body is read from the caller's buffer as it goes out, never copied.
// `over`: a route the caller was given (a token typed on standard input), in
// place of the route of the moment.
int send(std::string_view method, std::string_view bid, std::string* data, double timeout = 300,
         const Route* over = nullptr);
// Stores a blob and checks that the share service hands it out; 200.
int put(std::string_view bid, std::string& data, double timeout = 300, const Route* over = nullptr);
// Deletes a blob: the service's success status, or 404 when it is not there.
int remove(std::string_view bid, double timeout = 60);
// Whether the share service holds a blob (HEAD): true or false, nullopt
// when it gave no clear answer.
std::optional<bool> held(std::string_view bid);

}  // namespace zelto::mirror
