// The connections command: the engine side of the window's Connections
// screen. One action a request, one JSON answer line:
//
//   bridge -m zelto_connect ACTION [ARG] [--host H]     (input on stdin)
//
//   status                 what is connected: key flags, Bing key names,
//                          Google accounts (one token refresh each), the
//                          per-site choices
//   key-set SERVICE        saves the key given as input
//   key-delete SERVICE     forgets a key (--host: one named Bing key)
//   site-set HOST          the site's Search Console property, Analytics
//                          property and Google account, as JSON input
//   google-connect         signs a Google account in with the user's client
//   google-disconnect [A]  forgets one account, or all, revoking its token
//
// No answer, log line or error text ever holds a key, token or webhook
// address: only presence flags, names, hosts and e-mail addresses.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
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

// The per-site choices file, _connections.json of the runs folder, and its
// record: {"sites": {}} when missing, unreadable or not JSON.
std::filesystem::path sites_path();
Json sites_record();

// The actions; each gives its answer, or throws Refusal.
Json status();
Json key_set(const std::string& service, const std::string& input);
Json key_delete(const std::string& service, const std::string& name);
Json site_set(const std::string& host, const std::string& input);
Json google_connect();
Json google_disconnect(const std::string& account);

// Parses the words after "connections" (throws UsageError), runs the action
// and gives its one answer line (no line break). An unknown action word and
// an error escaping an action (its text cut to 200 characters) are answers
// too; NotYetError passes through.
std::string answer(const std::vector<std::string>& words, const std::string& input);

}  // namespace zelto::connect

extern "C" int zelto_main(int argc, char** argv);
