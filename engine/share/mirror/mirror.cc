// Routes, limits and the three requests of the share service client.
#include <curl/curl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/http.h"
#include "core/json.h"
#include "core/numbers.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"
#include "mirror.h"
#include "share/online_sync/online_sync.h"

namespace zelto::mirror {

namespace {

// Bounds a single HEAD in head_status, in place of the shared client's week-long limit.
constexpr double HEAD_SECONDS = 20;
// A bound on the whole transfer far beyond any wait: the idle limit is the real one.
constexpr double WHOLE_TRANSFER = 7 * 24 * 3600;

// An unset variable and an empty one both come back as "", so base() falls back to MIRROR for
// either.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Removes every trailing slash, not just one, because callers append "/blob/", "/api/mirror/blob/"
// or "/" and a kind, and a leftover slash would be doubled.
std::string without_trailing_slashes(std::string s) {
  while (s.ends_with("/")) s.pop_back();
  return s;
}

// Decimal millions of bytes, rounded, with "," between thousands.
std::string megabytes(std::uint64_t bytes) {
  // Divides by 1,000,000, not by a MiB: 1,234,567,890 bytes come out as "1,235".
  return format_thousands(round_to_int(static_cast<double>(bytes) / 1e6));
}

// Gives the service's own "error" sentence from a JSON body. A body that does not parse, or has no
// such string, gives "", and refused() then falls back to the bare status.
std::string said_by(const std::string& body) {
  try {
    Json j = loads(repair_utf8(body));
    if (j.is_object() && j.contains("error") && j["error"].is_string())
      return j["error"].get<std::string>();
  } catch (const std::exception&) {
  }
  return "";
}

// Always throws, which is why send() can end on this call without a return. The two account cases
// come first, so for them the body's own words are not used.
[[noreturn]] void refused(const Route& r, int status, const std::string& body) {
  if (r.how == "account" && status == 401)
    throw Failure(
        "Zelto Online refused this computer's key: sign in to Zelto Online again in Settings.");
  if (r.how == "account" && status == 404)
    throw Failure(
        "Zelto Online does not take share links yet: it needs its update. Try again later.");
  std::string said = said_by(body);
  if (!said.empty()) throw Failure(said);
  throw Failure("The share service answered " + std::to_string(status) + ".");
}

[[noreturn]] void unreachable(const Route& r, const std::string& reason) {
  throw Failure(std::string(r.how == "account" ? "Zelto Online" : "The share service") +
                " cannot be reached (" + reason +
                "): check the connection, or a company network that blocks it.");
}

// One PUT or DELETE on libcurl directly: the body is read from the caller's
// buffer as it goes out, never copied (a part may be 200 MiB). Each wait is
// bounded: connecting, and any stretch without a byte moving.
struct Answer {
  int status = 0;
  std::string body;
};

// One object serves both libcurl callbacks: read_body advances at through data, keep_answer fills
// answer. The body is borrowed, so the caller's string must stay alive and unchanged until the
// transfer ends.
struct Upload {
  const std::string* data = nullptr;
  std::size_t at = 0;
  std::string answer;
};

// Hands libcurl the next piece of the body. With 100,000 bytes and room for 65,536, the calls give
// 65,536, then 34,464, then 0, which means the end. Since at never passes the body's size, the
// subtraction cannot wrap.
std::size_t read_body(char* out, std::size_t size, std::size_t n, void* p) {
  auto* u = static_cast<Upload*>(p);
  std::size_t take = std::min(size * n, u->data->size() - u->at);
  std::memcpy(out, u->data->data() + u->at, take);
  u->at += take;
  return take;
}

// Keeps at most 1 MiB of the answer but still reports every byte as taken, because libcurl aborts
// a transfer whose write callback returns less than it was given.
std::size_t keep_answer(char* in, std::size_t size, std::size_t n, void* p) {
  auto* u = static_cast<Upload*>(p);
  if (u->answer.size() < (1 << 20))
    u->answer.append(in, std::min(size * n, (std::size_t(1) << 20) - u->answer.size()));
  return size * n;
}

// Any HTTP status, even 500, is returned as an Answer for send() to judge; only a transfer that
// got no proper answer throws.
Answer transfer(std::string_view method, const std::string& url, const std::string& token,
                const std::string* data, double timeout, const Route& r) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> c(curl_easy_init(), &curl_easy_cleanup);
  if (!c) unreachable(r, "the network library could not start");
  Upload u;
  u.data = data;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
  headers = curl_slist_append(headers, ("User-Agent: " + std::string(UA)).c_str());
  if (data) headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
  // A header name with nothing after the colon removes it: libcurl then does not hold a large body
  // back while waiting for a "100 Continue".
  headers = curl_slist_append(headers, "Expect:");
  // libcurl does not copy the header list, so this owner must outlive curl_easy_perform.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> keep(headers, &curl_slist_free_all);
  CURL* h = c.get();
  const std::string verb(method);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect is not followed, so the token and body go only to the address send() has checked; a
  // 3xx comes back as a status and ends in refused().
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout * 1000));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // With the limit of 1 byte per second above, a timeout of 300 ends the transfer after 300
  // seconds without progress, however long the whole takes. The floor of 1 matters because 0 would
  // switch the check off.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1.0, timeout)));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, keep_answer);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &u);
  if (data) {
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, read_body);
    curl_easy_setopt(h, CURLOPT_READDATA, &u);
    // The length is known beforehand, so it is announced to the server. An empty but non-null body
    // is still an upload, of 0 bytes.
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data->size()));
  }
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  CURLcode code = curl_easy_perform(h);
  // Throws a plain Error, not a Failure: a handler that catches only Failure, such as the one in
  // send_pack, lets it pass unchanged.
  if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL)
    throw Error("The share service address " + url + " is not a valid web address.");
  if (code != CURLE_OK) unreachable(r, error[0] ? error : curl_easy_strerror(code));
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return {static_cast<int>(status), std::move(u.answer)};
}

http::CurlClient& client() {
  static http::CurlClient c(http::ClientOptions{
      .timeout = WHOLE_TRANSFER, .max_redirects = 5, .user_agent = std::string(UA)});
  return c;
}

}  // namespace

std::string base() {
  std::string b = env("ZELTO_MIRROR");
  return without_trailing_slashes(b.empty() ? std::string(MIRROR) : b);
}

std::optional<std::string> direct_token() {
  try {
    return secrets::secret_get(TOKEN_ITEM).value_or("");
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Gives nullopt when the token is missing, the settings are not an object, the server is not a
// string, or anything throws. A server that is absent, null or empty means the default one.
std::optional<Account> account() {
  try {
    std::string token = secrets::secret_get(online::TOKEN).value_or("");
    if (token.empty()) return std::nullopt;
    Json c = online::conf();
    if (!c.is_object()) return std::nullopt;
    std::string server;
    if (c.contains("server") && !c["server"].is_null()) {
      if (!c["server"].is_string()) return std::nullopt;
      server = c["server"].get<std::string>();
    }
    if (server.empty()) server = online::DEFAULT_SERVER();
    return Account{without_trailing_slashes(server), token};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<Route> route() {
  std::optional<std::string> t = direct_token();
  // A failed store and an empty item both fall through to the account. Both prefixes end in "/",
  // since send() appends the blob id directly.
  if (t && !t->empty()) return Route{"direct", base() + "/blob/", *t};
  std::optional<Account> a = account();
  if (!a) return std::nullopt;
  return Route{"account", a->server + "/api/mirror/blob/", a->token};
}

// Without any route this still gives DIRECT_MAX; the lack of one shows only when send() throws
// NO_WAY.
std::uint64_t piece_max() {
  std::optional<Route> r = route();
  return r && r->how == "account" ? VIA_ACCOUNT_MAX : DIRECT_MAX;
}

// The key follows "#" because browsers do not send that part of an address to the server.
std::string link(std::string_view kind, std::string_view bid, std::string_view key) {
  std::string out = base() + "/" + std::string(kind) + "/" + std::string(bid);
  if (!key.empty()) out += "#" + std::string(key);
  return out;
}

bool address_ok(std::string_view address) {
  std::string a(address);
  std::string lower = ascii_lower(a);
  if (lower.starts_with("https://")) return !http::host_of(a).empty();
  if (!lower.starts_with("http://")) return false;
  std::string host = http::host_of(a);
  return host == "127.0.0.1" || host == "localhost";
}

// The route, its address and the size are checked in that order before a byte leaves.
int send(std::string_view method, std::string_view bid, std::string* data, double timeout,
         const Route* over) {
  std::optional<Route> found = over ? std::optional<Route>(*over) : route();
  if (!found) throw Failure(std::string(NO_WAY));
  const Route& r = *found;
  if (!address_ok(r.where)) {
    throw Failure(std::string(r.how == "account" ? "The Zelto Online address"
                                                 : "The share service address (ZELTO_MIRROR)") +
                  " must start with https://, or http:// to this computer only, so the upload "
                  "key never travels in clear: correct it, then try again.");
  }
  if (data) {
    // The limit is inclusive: 83,886,080 bytes pass, one more is refused.
    if (r.how == "account" && data->size() > VIA_ACCOUNT_MAX) {
      throw Failure("This part of the share is " + megabytes(data->size()) +
                    " MB; through Zelto Online one part holds " +
                    std::to_string(VIA_ACCOUNT_MAX >> 20) +
                    " MB at most. Share fewer crawls at once.");
    }
  }
  Answer a = transfer(method, r.where + std::string(bid), r.token, data, timeout, r);
  if (a.status >= 200 && a.status < 300) return a.status;
  // A blob already gone counts as deleted. This must precede refused(), which on the account route
  // would read a 404 as a server lacking share links.
  if (method == "DELETE" && a.status == 404) return 404;
  refused(r, a.status, a.body);
}

namespace {

// The status of a HEAD of the blob where links open it; nullopt when no
// answer came.
std::optional<int> head_status(std::string_view bid) {
  // Asks base() whichever route took the upload, and carries no token.
  http::Request h;
  h.method = "HEAD";
  h.url = base() + "/blob/" + std::string(bid);
  h.headers.set("User-Agent", std::string(UA));
  h.timeout = HEAD_SECONDS;
  h.follow_redirects = true;
  try {
    return client().send(h).status;
  } catch (const http::RequestError& e) {
    // A malformed address will not mend itself, so it is passed on instead of counting as no
    // answer.
    if (e.kind() == "InvalidURL") throw;
  }
  return std::nullopt;
}

}  // namespace

std::optional<bool> held(std::string_view bid) {
  const std::optional<int> seen = head_status(bid);
  // Only 200 and 404 are clear answers; a 500, say, gives nullopt just as silence does.
  if (seen == 200) return true;
  if (seen == 404) return false;
  return std::nullopt;
}

int put(std::string_view bid, std::string& data, double timeout, const Route* over) {
  int st = send("PUT", bid, &data, timeout, over);
  // Stricter than send(), which accepts any 2xx: a 201 or 204 throws here.
  if (st != 200) throw Failure("The share service answered " + std::to_string(st) + ".");
  const std::optional<int> seen = head_status(bid);
  // No answer to the HEAD is let through, as the PUT itself had succeeded; an answer other than
  // 200 throws although the blob was sent.
  if (seen && *seen != 200) {
    throw Failure("Sent, but the share link does not open yet (the share service answered " +
                  std::to_string(*seen) + "). Try again in a moment.");
  }
  return st;
}

int remove(std::string_view bid, double timeout) {
  return send("DELETE", bid, nullptr, timeout);
}

}  // namespace zelto::mirror
