// The sign-in: OAuth 2.0 for installed applications with PKCE (RFC 7636)
// and a loopback redirect (RFC 8252), the consent page opened in the
// user's browser, the code exchanged for a refresh token, the account's
// e-mail address asked of OpenID Connect userinfo, and the account kept.
//
// Beyond the bare flow, the consent request carries a random `state` (RFC
// 8252 §8.9) that the loopback page checks, and the consent address is also
// written to standard error for computers without a browser.
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/base64.h"
#include "core/endpoints.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "form.h"
#include "google.h"
#include "loopback.h"
#include "sources/client/client.h"

extern char** environ;

namespace zelto::google {

namespace {

constexpr double EXCHANGE_SECONDS = 20;
constexpr std::string_view SIGNED_IN =
    "signed in: Google Search Console and Google Analytics read only, Google Drive for the files "
    "Zelto makes, as ";
constexpr std::string_view NO_ANSWER = "No answer from Google in the browser. Sign in again.";

std::string random_base64url(std::size_t bytes) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
    throw Error("This computer's random source gave no bytes, so Zelto cannot sign in safely.");
  }
  return base64url_encode(raw);
}

// The client object of a client file: "installed", else "web", else the whole.
Json client_of(const std::string& file) {
  if (file.empty()) {
    throw Error(
        "Name your Google OAuth client file (the JSON file Google Cloud gives for a desktop "
        "client) to sign in with Google.");
  }
  std::string text;
  if (!try_read_file(file, text)) {
    throw Error("Zelto cannot read the Google client file " + file +
                "; check the path and try again.");
  }
  Json d = try_parse_json(text);
  if (!d.is_object()) {
    throw Error("The Google client file " + file +
                " is not the JSON file Google Cloud gives for an OAuth client; download it again.");
  }
  for (const char* k : {"installed", "web"}) {
    auto c = d.find(k);
    if (c != d.end() && c->is_object() && !c->empty()) return *c;
  }
  return d;
}

std::string field(const Json& o, const char* k) {
  auto v = o.find(k);
  return v != o.end() && v->is_string() ? v->get<std::string>() : "";
}

// Opens the address with the browser command; gives the opener's process
// id (0 when it could not start) without waiting for it.
pid_t open_browser(const std::string& command, const std::string& url) {
  std::string cmd = command;
  if (cmd.empty()) {
    const char* set = std::getenv("ZELTO_BROWSER");
    cmd = set && *set ? set : "xdg-open";
  }
  std::string script = cmd + " \"$1\" >/dev/null 2>&1 </dev/null";
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), "sh", url.c_str(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    return 0;  // the address is on standard error
  }
  return pid;
}

// Reaps the opener when it has ended (openers such as xdg-open end at
// once; a browser that stays open is the user's).
void reap(pid_t pid) {
  for (int i = 0; pid > 0 && i < 20; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) != 0) return;
    usleep(100'000);
  }
}

Json exchange(const Json& client, const std::string& code, const std::string& redirect,
              const std::string& verifier) {
  http::Request q;
  q.method = "POST";
  q.url = endpoint("GOOGLE_OAUTH") + "/token";
  q.headers.set("Content-Type", "application/x-www-form-urlencoded");
  q.body = form_encode({{"code", code},
                        {"client_id", field(client, "client_id")},
                        {"client_secret", field(client, "client_secret")},
                        {"redirect_uri", redirect},
                        {"grant_type", "authorization_code"},
                        {"code_verifier", verifier}});
  http::Response a;
  try {
    a = sources::fetch(q, EXCHANGE_SECONDS);
  } catch (const sources::HttpStatusError& e) {
    throw Error("Google refused to finish the sign-in (status " + std::to_string(e.status) +
                "). Sign in again.");
  }
  Json j = try_parse_json(a.body);
  if (!j.is_object() || field(j, "refresh_token").empty()) {
    throw Error("Google finished the sign-in without a refresh token. Sign in again.");
  }
  return j;
}

std::string email_of(const std::string& access_token) {
  if (access_token.empty()) return "";
  http::Request q;
  q.url = endpoint("GOOGLE_USERINFO") + "/v1/userinfo";
  q.headers.set("Authorization", "Bearer " + access_token);
  try {
    Json j = try_parse_json(sources::fetch(q, EXCHANGE_SECONDS).body);
    return j.is_object() ? field(j, "email") : "";
  } catch (const Error&) {
    return "";
  }
}

}  // namespace

std::string code_challenge(std::string_view verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return base64url_encode(std::string_view(reinterpret_cast<char*>(digest), sizeof digest));
}

std::string google_signin(const std::string& client_file, const SignInOptions& options) {
  Json client = client_of(client_file);
  Loopback page;
  std::string redirect = "http://127.0.0.1:" + std::to_string(page.port());
  std::string verifier = random_base64url(32);
  std::string challenge = code_challenge(verifier);
  std::string state = random_base64url(16);
  if (field(client, "client_id").empty()) {
    throw Error("The Google client file " + client_file +
                " has no client_id; download the OAuth client's JSON file again.");
  }
  std::string consent = endpoint("GOOGLE_CONSENT") + "/o/oauth2/v2/auth?" +
                        form_encode({{"client_id", field(client, "client_id")},
                                     {"redirect_uri", redirect},
                                     {"response_type", "code"},
                                     {"scope", options.scopes},
                                     {"access_type", "offline"},
                                     {"prompt", "select_account consent"},
                                     {"code_challenge", challenge},
                                     {"code_challenge_method", "S256"},
                                     {"state", state}});
  std::fprintf(stderr, "To sign in with Google, open this address in a browser: %s\n",
               consent.c_str());
  std::fflush(stderr);
  pid_t opener = open_browser(options.browser, consent);
  auto got = page.wait_for(state, options.wait_seconds);
  reap(opener);
  if (!got.contains("code")) {
    if (got.contains("error")) throw Error("Google did not give access: " + got["error"] + ".");
    throw Error(std::string(NO_ANSWER));
  }
  Json tokens = exchange(client, got["code"], redirect, verifier);
  std::string email = email_of(field(tokens, "access_token"));
  std::string who = email.empty() ? std::string(NO_EMAIL) : email;
  Json record{{"client_id", field(client, "client_id")},
              {"client_secret", field(client, "client_secret")},
              {"refresh_token", field(tokens, "refresh_token")},
              {"email", who}};
  google_store_change([&](Json& st) {
    st["accounts"][who] = record;
    if (!st["default"].is_string() || st["default"].get<std::string>().empty()) st["default"] = who;
  });
  std::printf("%s%s\n", std::string(SIGNED_IN).c_str(), who.c_str());
  std::fflush(stdout);
  return who;
}

}  // namespace zelto::google
