// The extra fetch step: after a crawl, the requests the crawl itself does
// not make, each answer kept as one row of the crawl database's `probes`
// table under a purpose text that the after-crawl checks read back.
//
//   bridge -m zelto_fetch RUN [--hosts a,b] [--indexnow-key K] [--rps N]
//
// Deliberate choices beyond the plain request log:
//  - a rate of 0 or below is refused on the command line (it would divide
//    by zero, or never wait);
//  - an address that cannot be split gives a failed row (status 0) and the
//    step goes on;
//  - the IndexNow key must be 8 to 128 characters of a-z, A-Z, 0-9 and "-"
//    (it goes into the key file's address unescaped); another key is named
//    in a sentence on standard error and not probed;
//  - mobile alternates and resource hosts come from crawled pages, so their
//    robots.txt is asked first, and a host on a loopback, private,
//    link-local or unique-local address is not asked unless the crawl's
//    start lives at an address of the same kind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_units.h"
#include "core/http.h"
#include "core/json.h"
#include "core/regex.h"
#include "core/sqlite.h"

namespace zelto::fetch {

// The purposes whose rows the step owns, in the order its deletion names them.
extern const std::vector<std::string> PURPOSES;
inline constexpr std::string_view HOST_VARIANT = "host variant robots.txt";
inline constexpr std::string_view MOBILE_ALTERNATE = "mobile alternate";
inline constexpr std::string_view KEY_FILE = "indexnow key file";
inline constexpr std::string_view RESOURCE_HOST = "robots.txt of a resource host";
inline constexpr std::string_view RENDERED_AGAIN = "rendered without blocked resources";
inline constexpr std::string_view IMAGE_LICENSE = "image license metadata";

// The byte cap of a stored (and of a read) body.
inline constexpr std::size_t CAP = 256 * KiB;
// The body of a row for a request robots.txt does not allow.
inline constexpr std::string_view DISALLOWED = "disallowed by robots.txt";
// The crawler's user agent followed by " (Linux; Android 14; Mobile)".
const std::string& mobile_user_agent();
// One whole link tag of an HTML text: "<link\b[^>]*>", case-insensitive.
const Regex& alternate_pattern();

// The clock the pacer reads and sleeps on; a test hands a fake one.
struct Clock {
  std::function<double()> now;        // monotonic seconds
  std::function<void(double)> sleep;  // blocks for that many seconds
};
Clock real_clock();

// At most one request per gap to any one host (the network location as
// written), in whatever order the callers visit hosts.
class Polite {
 public:
  // Throws zelto::Error for a rate that is not above 0.
  explicit Polite(double rps, Clock clock = real_clock());
  // Sleeps as long as the pace of url's host needs, then records the
  // release. Throws zelto::Error for an address that cannot be split.
  void wait(const std::string& url);

  double gap;
  std::map<std::string, double> last;

 private:
  Clock clock_;
};

// What one request gave: the answer, or the failure form (status 0, the
// error's kind, ": " and the first 120 characters of its message as body).
struct ProbeResult {
  int status = 0;
  std::string redirect;
  std::string ctype;  // media type, lower case, without parameters
  std::string body;
  std::string full_ctype;  // the Content-Type header as received
};

// The answer of a request robots.txt does not allow (status -1).
ProbeResult disallowed();

// One paced GET; every outcome is a result. follow: follow redirects;
// ua: when not empty, sent as User-Agent with the HTML Accept header.
ProbeResult get(http::Client& client, Polite& p, const std::string& url, bool follow = false,
                const std::string& ua = "");

// Writes one probe row; the body cut to CAP bytes, an empty body as NULL.
void store(sql::Db& db, const std::string& url, long long status, const std::string& redirect,
           std::string_view purpose, const std::string& ctype = "", std::string_view body = {});

// The site's host variants: the start's origin under the other scheme and
// with and without "www." (the start's own origin left out), then the
// extra origins as written, less trailing "/", without repeats.
std::vector<std::string> variants(const std::string& start, const std::vector<std::string>& extra);

// True for a key the key file's address can carry as it stands.
bool valid_key(std::string_view key);

// The kind of a numeric address: "loopback", "private", "link-local",
// "unique-local", or "" for a public one (or text that is no address).
std::string address_kind(const std::string& address);

// The addresses of a host name; throws when it has none.
using Resolver = std::function<std::vector<std::string>(const std::string& host)>;

// Decides whether a host found in crawled pages may be asked: not when it
// resolves to an inward address of a kind the start's host does not have.
class AddressGuard {
 public:
  AddressGuard(const std::string& start_host, Resolver resolve);
  // "" when the host may be asked; else the sentence why not.
  std::string refuse(const std::string& host);

 private:
  Resolver resolve_;
  std::vector<std::string> allowed_kinds_;
  std::map<std::string, std::string> seen_;
};

struct RunOptions {
  std::string run;                 // the run folder
  std::vector<std::string> hosts;  // the site's other origins
  std::string key;                 // the IndexNow key; empty: no key file
  double rps = 3;
  http::Client* client = nullptr;  // null: the step makes its own
  Clock clock = real_clock();
  Resolver resolve;  // null: the system resolver
};

// Runs the whole step on one run folder; returns the summary line (a JSON
// object of row counts by purpose). Errors pass to the caller; what was
// committed before them stays.
std::string main(const RunOptions& o);

// The "--hosts" text split at ",", blank pieces dropped, others kept as written.
std::vector<std::string> split_hosts(std::string_view text);

// The secret item the IndexNow key is kept under.
inline constexpr std::string_view INDEXNOW_KEY_ITEM = "zelto-indexnow-key";

// After a full crawl that ended on its own and was compared with an
// earlier one: its changed and new HTML pages (at most 10,000) sent to
// IndexNow (the endpoint INDEXNOW) once the site's root holds the key file.
// Null when IndexNow was not used (no key, nothing to send, no key file,
// said through `note`); else {"state": "sent" or "failed", "sent": count,
// "status": the answer's status or null}.
Json submit_indexnow(const std::filesystem::path& run, const std::string& key, http::Client& client,
                     const std::function<void(const std::string&)>& note);

}  // namespace zelto::fetch

// The command line: bridge -m zelto_fetch RUN [--hosts …] [--indexnow-key K] [--rps N].
extern "C" int zelto_main(int argc, char** argv);

// The step as the crawl job runs it, in-process: hosts comma separated as on
// the command line; a null key reads the secret item "zelto-indexnow-key".
// 0 with the summary line in answer, or 1 with the error's sentence.
extern "C" int zelto_fetch_step(const char* run, const char* hosts, const char* key, double rps,
                                char* answer, std::size_t size);

// IndexNow for the crawl in run, with the key of the secret store: 0 with
// the JSON of submit_indexnow in answer ("null" when there was nothing to
// send; notes are "@NOTE\tindexnow" lines on standard output, and a note
// also answers {"state": "not used", "sent": 0, "why": its sentence}), or 1
// with the error's sentence.
extern "C" int zelto_indexnow_step(const char* run, char* answer, std::size_t size);
