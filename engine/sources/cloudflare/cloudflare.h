// Cloudflare's bot logs: reaching R2, where Logpush delivers them, through
// its S3 API. Every request is signed with AWS Signature Version 4.
//
//   auto [key_id, secret] = r2_keys(token, token_id);
//   auto headers = sigv4("GET", r2_endpoint(account) + "/logs?list-type=2", key_id, secret);
//   // send exactly these headers ("host" as the Host header)
//
// Nothing here sends a request, writes a file or keeps anything; the
// secret and the signing key appear in no message or answer.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"

namespace zelto::cloudflare {

// A refused Cloudflare or R2 request, as one sentence for the user.
class CFError : public Error {
 public:
  using Error::Error;
};

// The secret item holding the user's Cloudflare API token, and the names of
// the R2 bucket and Logpush job that carry the crawler logs.
inline constexpr const char* ITEM = "zelto-cloudflare";
inline constexpr const char* BUCKET = "zelto-crawler-logs";
inline constexpr const char* JOB_NAME = "zelto-crawler-logs";

// The Logpush fields of each record, the crawler words a request's user
// agent must hold to be logged, and the job's filter built from them.
extern const std::vector<std::string> FIELDS;
extern const std::vector<std::string> BOTS;
const std::string& filter();

// r2://<bucket>/<prefix>/{DATE}?account-id=…&access-key-id=…&secret-access-key=…
std::string destination(std::string_view account, std::string_view key_id, std::string_view secret,
                        std::string_view prefix);

// Turns the crawler logs on for a host: the bucket (one already there is
// fine), the zone's Logpush job (an existing one is kept as it is), then
// the host's state entry, keeping an earlier entry's since.
// {"ok", "host", "zone", "plan", "job_id", "since", "bots"}.
Json setup(std::string_view host);

// The API v4 base: ZELTO_CF_API when set and not empty (read once), else
// Cloudflare's.
std::string api_base();

// The stored API token, trimmed; only the secret store holds it. Throws
// zelto::Error (not CFError) with a sentence when none is stored.
std::string token();

// One API request: the answer's "result". CFError "Cloudflare: <errors>"
// when the answer says no success, "Cloudflare answered <status> to
// <method> <path>" for an error status without JSON, "Cloudflare did not
// answer: …" when nothing came back. `tok` empty: token().
Json api(std::string_view method, std::string_view path,
         const std::optional<Json>& body = std::nullopt, std::string_view tok = "");

// The stored token checked: {"ok", "id", "status", "expires_on"}.
Json verify();

// The active zone that serves a host, from the whole host down to its last
// two labels: {"zone_id", "zone", "account_id", "plan"}. CFError when none.
Json zone_of(std::string_view host);

// Header name (lower case) and value, in the order they are sent.
using HeaderSet = std::vector<std::pair<std::string, std::string>>;

struct SignOptions {
  std::string region = "auto";
  std::string service = "s3";
  std::optional<std::time_t> now;  // the signing instant (UTC); absent: now
  HeaderSet headers;               // extra headers to sign and send
  std::string payload;             // the request body
};

// host, x-amz-content-sha256, x-amz-date, the extra headers (a name already
// present keeps its place and takes the new value), then authorization.
HeaderSet sigv4(std::string_view method, std::string_view url, std::string_view key_id,
                std::string_view secret, const SignOptions& options = {});

// The R2 key pair of an API token: (the token's id, SHA-256 of the token
// in lower-case hex).
std::pair<std::string, std::string> r2_keys(std::string_view token, std::string_view token_id);

// ZELTO_R2_ENDPOINT when set and not empty, else
// https://<account>.r2.cloudflarestorage.com. No trailing "/".
std::string r2_endpoint(std::string_view account);

// One signed GET of <endpoint><path>[?query]: the whole body. Throws
// CFError "R2 answered <status> to <path>: <start of the error body>" for
// an error status; other failures (no connection, time-out) as the client's.
std::string r2_get(std::string_view account, std::string_view key_id, std::string_view secret,
                   std::string_view path, std::string_view query = "");

// Every object under a prefix of a bucket, (key, size) in listing order,
// following the listing's continuation pages (S3 ListObjectsV2).
std::vector<std::pair<std::string, std::int64_t>> r2_list(std::string_view account,
                                                          std::string_view key_id,
                                                          std::string_view secret,
                                                          std::string_view bucket,
                                                          std::string_view prefix);
// One page of a ListObjectsV2 answer (the body R2 gave for `path`): its
// objects appended to `out`, and its continuation token ("" on the last
// page). Throws CFError for a page that is not a listing.
std::string r2_listing_page(std::string_view body, const std::string& path,
                            std::vector<std::pair<std::string, std::int64_t>>& out);

// A site's key (core/site.h) from any spelling of it, a host name or URL:
// "example.com_8443" for https://WWW.Example.com:8443/x; "" for none.
std::string host_key(std::string_view host);
// The host name of a site, without its port: what a zone is looked up by.
std::string zone_host(std::string_view host);
// The name of the site's entry in the state: its key, or the host alone
// where an earlier version kept it; the key when it has none yet.
std::string entry_name(const Json& state, std::string_view host);

// <data>/cloudflare.json, one entry per site.
std::filesystem::path state_path();
// <data>/cloudflare/<site key>, from any spelling of the site, copied once
// from the folder an earlier version kept under the host alone; creates
// nothing else. CFError for a spelling that names no site ("", ".", "..").
std::filesystem::path cache_dir(std::string_view host);
// The whole state, {} without a file; save_state writes it whole through
// cloudflare.json.tmp. Change it under a StateLock.
Json load_state();
void save_state(const Json& state);

// Holds the state's lock (flock on cloudflare.json.lock) while alive.
class StateLock {
 public:
  StateLock();

 private:
  FileLock lock_;
};

// Whether the host's crawler requests are logged: {"ok", "set": false,
// "host"} when it is not set up, else also zone, the Logpush job's enabled,
// last_complete, last_error and error_message, since, last_pull and the
// number of cached files. One API request for a set-up host.
Json status(std::string_view host);

// Turns the host's logging off: drops the host's entry and deletes the
// zone's Logpush job unless another host of the zone still logs through it
// (a job Cloudflare no longer has counts as gone); the bucket and the cached
// files stay. {"ok", "removed"[, "kept"]}.
Json remove(std::string_view host);

// Brings the host's delivered log files from R2 into its cache folder
// (only those not cached yet) and rewrites its combined log from the
// cached files of the last `days` UTC days:
//   {"ok", "host", "new_files", "requests", "log", "days", "since"}
// CFError when the host is not set up; R2's and the API's failures pass.
Json pull(std::string_view host, int days = 30, const std::string& out = "");

// One Logpush record of the http_requests dataset as a combined log line
// (no line feed), or nothing for a record of another host. Quoted fields
// have their double quotes written as %22; the time keeps the offset it was
// given in (+0000 when it has none). Throws ParseError for a record without
// a readable time or with a status or byte count that is no whole number.
std::optional<std::string> line(const Json& rec, std::string_view host);

}  // namespace zelto::cloudflare
