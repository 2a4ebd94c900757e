// The connections command: the engine side of the window's Connections
// screen. One action a request, one JSON answer line:
//
//   bridge -m zelto_connect ACTION [ARG] [--host H]     (input on stdin)
//
//   status                 what is connected: key flags, Bing key names,
//                          Google accounts (one token refresh each), the
//                          per-site choices, and "say" when their file is
//                          damaged
//   key-set SERVICE        saves the key given as input
//   key-delete SERVICE     forgets a key (--host: one named Bing key, or the
//                          Clarity tokens of that name or of that site host)
//   site-set HOST          the site's Search Console property, Analytics
//                          property and Google account, as JSON input
//   key-test SERVICE       tests the saved key live (--host: the open site)
//   google-connect         signs a Google account in with the user's client
//   google-properties      the Search Console and Analytics properties an
//                          account reads, the site's first, with proposals
//                          (--host H [ACCOUNT], or HOST alone)
//   google-disconnect [A]  forgets one account, or all, revoking its token
//
// The online account carries saved credentials between installations
// through the carry functions below, in its own process.
//
// No answer, log line or error text ever holds a key, token or webhook
// address: only presence flags, names, hosts and e-mail addresses.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/http.h"
#include "core/json.h"

namespace zelto::connect {

// One connectable service: its word, the secret item holding its key, the
// label the item gets and the page where the user makes the key.
struct Service {
  std::string_view word;
  std::string_view item;
  std::string_view label;
  std::string_view help;
};

// The 18 services, in the order every answer lists them.
const std::vector<Service>& services();
// The service of a word (exact, case included), or nullptr.
const Service* service_named(std::string_view word);

// A refusal of an action: answered {"ok": false, "error": message}.
class Refusal : public Error {
 public:
  using Error::Error;
};

// The user's Google OAuth client file: ZELTO_GOOGLE_CLIENT when set and
// not empty, else google-client.json of the home data folder.
std::filesystem::path client_file();

// A site's key in the per-site choices: lower case, one leading "www."
// removed.
std::string site_key(const std::string& given);

// The per-site choices file, _connections.json of the runs folder, and its
// record: {"sites": {}} when missing, unreadable or not JSON.
std::filesystem::path sites_path();
Json sites_record();
// A sentence saying the file is there but damaged (not a JSON object with a
// "sites" object, or unreadable), or "" when it is sound or absent. status
// says it, and site_set refuses rather than write over such a file.
std::string sites_trouble();
// The choices kept for a site under its key or any other spelling of it
// ("127.0.0.1_8080", "127.0.0.1:8080", "www.shop.example"), or an empty
// object.
Json site_choices(const std::string& site);

// The actions; each gives its answer, or throws Refusal.
Json status();
Json key_set(const std::string& service, const std::string& input);
Json key_delete(const std::string& service, const std::string& name);
Json site_set(const std::string& host, const std::string& input);
Json google_connect();
Json google_disconnect(const std::string& account);
Json key_test(const std::string& service, const std::string& host);
Json google_properties(const std::string& host, const std::string& account = "");

// The decoded Google token store item as stored (any JSON value), or
// nothing when it is missing, empty, not base64 or not JSON.
std::optional<Json> token_blob();

// One GET of an outside JSON API with exactly the given headers, redirects
// followed, at most `timeout` seconds. Throws sources::HttpStatusError for
// an error status, the client's RequestError for a time-out or another
// transport failure, ParseError for a body that is not JSON.
inline constexpr double GET_SECONDS = 20;
Json get(const std::string& url, const http::Headers& headers = {}, double timeout = GET_SECONDS);

// ---- credential carry ----

// A credential that may move: its service word, secret item and label.
struct CarryEntry {
  std::string_view service;
  std::string_view item;
  std::string_view label;
};

// The longest carried value, in characters.
inline constexpr std::size_t MAX_VALUE = 4000;

// The 18 services, then jira, in that order.
const std::vector<CarryEntry>& carry_table();
// Secret items that never move (the online, Google and mirror tokens, the
// companion key, every zelto-follow-… item).
bool never_moves(std::string_view item);
// The carry entry of a service, or nullptr when it may not move.
const CarryEntry* carry_item(std::string_view service);
// The secrets a saved value holds: each key of a Bing or Clarity list, the
// token of a Jira record, else the whole value.
std::vector<std::string> carry_parts(std::string_view service, const std::string& v);
// The last four characters of each part of 12 or more, joined by ", ".
std::string carry_end(std::string_view service, const std::string& v);
// Service -> {"end", "count"} for every carriable service holding a value.
Json carry_have();
// {"values", "missing", "refused"} for the given names (texts only, first
// of repeats).
Json carry_get(const Json& names);
// Without emails: [{"email", "usable"}] for every signed-in account; with
// them: e-mail -> {client_id, client_secret, refresh_token, email} of those
// signed in under client_id with a refresh token.
Json carry_google(const std::string& client_id,
                  const std::optional<std::vector<std::string>>& emails = std::nullopt);
// "" when the value may be written, else the reason (a lower-case phrase).
std::string carry_ok(std::string_view service, const Json& v);
// {"written", "kept", "same", "refused", "failed"}: each service of values
// checked and written unless this installation holds another value and the
// service is not in replace.
Json carry_put(const Json& values, const std::set<std::string>& replace = {});

// Standard base64 of a JSON text, decoded and parsed; nothing when either
// fails.
std::optional<Json> base64_json(std::string_view text);

// Missing, null, false, zero, or an empty text, array or object.
bool falsy(const Json& v);

// Parses the words after "connections" (throws UsageError), runs the action
// and gives its one answer line (no line break). An unknown action word and
// an error escaping an action (its text cut to 200 characters) are answers
// too; NotYetError passes through.
std::string answer(const std::vector<std::string>& words, const std::string& input);

}  // namespace zelto::connect

extern "C" int zelto_main(int argc, char** argv);
