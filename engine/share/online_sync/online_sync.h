// The online account: this installation linked to the user's Zelto Online
// account, the account settings file, the account's API keys and storage,
// credentials carried between computers, and crawls moved between this
// computer and the account (an upload in resumable 32 MiB parts of one pax
// archive, a download as one tar stream unpacked under strict rules).
//
// Every address of the service is a setting: the base address linked to,
// else ZELTO_ENDPOINT_ZELTO_ONLINE, else the vendor's endpoint. The account
// token lives only in the secret store (item "zelto-online-token"); it is
// never written to a file, a log or an answer, and it never follows a
// redirect to another host.
//
// Departures from the plain reading of the account's protocol, on purpose:
//  - online.json is read, changed and written under an advisory lock, through
//    a temporary name of the writing process's own, so the window and two
//    engine processes never lose each other's changes;
//  - a download writes only regular files with safe names (no links, no
//    devices, no set-id bits), each within a size cap and the free space, is
//    checked against the length and SHA-256 the service announces, and its
//    crawl database is checked before the folder is renamed into place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_units.h"
#include "core/http.h"
#include "core/json.h"

namespace zelto::online {

inline constexpr std::string_view TOKEN = "zelto-online-token";
inline constexpr std::string_view TOKEN_LABEL = "Zelto Online, this computer's key";
inline constexpr std::string_view UA = "ZeltoMac-Sync/1";
inline constexpr std::uint64_t PART = 32 * MiB;  // one upload part

// The vendor's endpoint, or ZELTO_ENDPOINT_ZELTO_ONLINE when set.
std::string DEFAULT_SERVER();
std::filesystem::path RUNS();
std::filesystem::path DATA();
std::filesystem::path CONF();  // DATA / "online.json"
// A crawl folder name: 1 to 160 characters, the first a letter or digit,
// the others letters, digits, ".", "_", ":" or "-".
bool run_name_ok(std::string_view run);

// A failure the user reads: one sentence, answered as {"ok": false, "error"}.
class Failure : public Error {
 public:
  using Error::Error;
};

// The account settings file; an empty object when missing or unreadable.
Json conf();
// Replaces the file whole (one space of indent per level, ASCII).
void conf_save(const Json& c);
// Reads, changes and writes the file under its lock; gives what was written.
Json conf_change(const std::function<void(Json&)>& change);

// The client of the account service.
class Online {
 public:
  // server: the base address (else the saved one, else DEFAULT_SERVER);
  // token: nullopt takes the stored one, "" sends none.
  explicit Online(std::optional<std::string> server = std::nullopt,
                  std::optional<std::string> token = std::nullopt);

  // One request; the answer of a status 200 to 299, its body read. Throws
  // Failure for an error status, a refused key or an unreachable service.
  http::Response call(const std::string& method, const std::string& path,
                      const Json* body = nullptr, const std::string* raw = nullptr,
                      const http::Headers& headers = {}, double timeout = 120);
  // call, then the envelope {ok, data, error}: gives data.
  Json json(const std::string& method, const std::string& path, const Json* body = nullptr);

  // A download: the body handed to `sink` piece by piece as it arrives (the
  // headers first, through `head`), each wait bounded by `timeout`. Throws
  // Failure as call does; a failure of the sink or while the body streams
  // comes through as it is.
  void stream(const std::string& path, const std::function<void(const http::Headers&)>& head,
              const std::function<void(std::string_view)>& sink, double timeout = 600);

  const std::string& server() const { return server_; }
  bool has_token() const { return !token_.empty(); }

 private:
  http::Request request(const std::string& method, const std::string& path,
                        const http::Headers& headers, double timeout) const;
  [[noreturn]] void refuse(int status, const std::string& path, const std::string& body) const;
  std::string server_;
  std::string token_;
};

// The status answer (eleven members in order).
Json status();

// A line printer for progress lines.
using Say = std::function<void(const std::string&)>;

// The operations of the `online` command (answers as the page reads them).
Json link(const Json& spec);
Json unlink();
Json offered();
Json apikeys();
Json storage();
Json apikey_create(const Json& spec);
Json apikey_revoke(const std::string& kid);
Json keys();
Json send(const Json& spec);
Json bring(const Json& spec);
Json crawls();
Json push(const std::string& run, const Say& say);
Json pull(const std::string& run, const Say& say);

// One action of the online command (words[0], its argument word words[1])
// with the input text; throws Failure with the user's sentence.
Json action(const std::vector<std::string>& words, const std::string& input, const Say& say);
// Whether the action reads the input text.
bool reads_input(const std::string& action);

// The command entry: the action word, its argument word and the input text;
// prints one answer line; gives the exit status.
int run_main(const std::vector<std::string>& words, const std::string& input);

}  // namespace zelto::online

// `bridge -m zelto_online_sync ACTION [ARG]`: the online command.
extern "C" int zelto_main(int argc, char** argv);
