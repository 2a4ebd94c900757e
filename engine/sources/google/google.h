// The user's Google sign-in: the token store (the signed-in accounts and the
// default one, in the secret item "zelto-google-token"), access tokens from
// a refresh-token grant, and the sign-in itself (OAuth 2.0 for installed
// applications: the consent page in the user's browser, PKCE, Google's
// answer on a loopback page, RFC 8252).
//
// No OAuth client is built in: the caller names the user's own client file.
// Refresh tokens, codes, verifiers and client secrets never reach arguments,
// the environment, standard output or a log.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"

namespace zelto::google {

inline constexpr std::string_view TOKEN_ITEM = "zelto-google-token";
inline constexpr std::string_view TOKEN_LABEL = "Zelto Google sign-in";
inline constexpr std::string_view NO_EMAIL = "your Google account";

// Read-only Search Console and Analytics, Drive for the files Zelto makes.
inline const std::string SCOPES =
    "https://www.googleapis.com/auth/webmasters.readonly "
    "https://www.googleapis.com/auth/analytics.readonly "
    "https://www.googleapis.com/auth/drive.file";

// {"accounts": {name: record}, "default": name}. Missing or unreadable:
// no accounts and an empty default. A stored single record is one account.
Json google_store();

// Saves the store whole: no accounts removes the item; a default that names
// no stored account becomes the first account.
void google_store_write(Json st);

// Reads, changes and writes the store under one lock (a file beside the
// data folder's secrets), so two engine processes changing accounts at once
// both keep their change. Gives the store as written.
Json google_store_change(const std::function<void(Json& st)>& change);

// The access token of `account` (else ZELTO_GOOGLE_ACCOUNT, else the
// default; a name no account has gives the first account), or nullopt with
// no account stored. Google's error status comes through as
// sources::HttpStatusError, network failures as http::RequestError,
// a late answer as sources::GoogleTimeout.
std::optional<std::string> google_token(const std::string& account = "");

// The PKCE code challenge of a verifier: base64url of its SHA-256, no
// padding (RFC 7636, method S256).
std::string code_challenge(std::string_view verifier);

struct SignInOptions {
  std::string scopes = SCOPES;
  // The command that opens the consent address (given as its one argument);
  // empty: ZELTO_BROWSER, else xdg-open.
  std::string browser;
  double wait_seconds = 600;  // for Google's answer in the browser
};

// Signs one account in and keeps it in the store; prints the success line
// and gives the account name. Throws zelto::Error with the user's sentence
// when Google refuses or does not answer.
std::string google_signin(const std::string& client_file, const SignInOptions& options = {});

// The access token a Google pull sends: none for a client that does not ask
// the services itself (a replay, a replaced exchange); else google_token's,
// nullopt when no account is signed in. `failure` holds the text of a
// token exchange that failed.
struct PullToken {
  std::optional<std::string> token;
  std::string failure;
  // Google refused the stored sign-in (400 or 401, such as invalid_grant
  // for a revoked or expired grant): no later crawl helps, only signing in
  // again does.
  bool refused = false;
};
PullToken pull_token(bool live);

// The sentence a pull keeps when its token exchange failed: a refused
// sign-in sends the person to Settings, Connections to sign in again; any
// other failure passes by itself, so the next crawl asks again. `account`
// names the account when not empty.
std::string sign_in_failed(const PullToken& t, const std::string& account = "");

// How the Google pulls word a failed report's code: "did not answer in
// time" for "no answer" and "time limit", else "answered <code>".
std::string failure_reason(const Json& code);

// Reasons after which a failed Drive call is worth trying again.
inline constexpr std::array<std::string_view, 4> DRIVE_RETRY = {
    "userRateLimitExceeded", "rateLimitExceeded", "backendError", "internalError"};

// The reasons of a Drive or Sheets error answer (each error's reason and
// the error's status, once each) and its message; none for a text that is
// not Google's error shape.
std::pair<std::vector<std::string>, std::string> drive_reasons(const std::string& raw);

// The user's sentence for a failed Drive or Sheets call (its status, the
// answer text, the account's e-mail address), or "" when no rule fits.
std::string drive_said(int code, const std::string& raw, const std::string& email);

}  // namespace zelto::google
