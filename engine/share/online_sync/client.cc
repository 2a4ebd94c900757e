// The client of the account service: one request a call, every wait (not
// the whole exchange) bounded by the time limit, the stored token as a
// Bearer header. The shared HTTP client follows redirects by hand and drops
// the Authorization header on a hop to another host, so the token never
// leaves the service's own host.
#include <curl/curl.h>

#include <exception>

#include "core/text.h"
#include "folders/secrets/secrets.h"
#include "online_sync.h"

namespace zelto::online {

namespace {

// Talks to the account service in two ways that share request() for the address and headers and
// refuse() for error statuses. call() gathers the whole answer through the shared HTTP client, and
// json() unwraps its envelope; stream() drives libcurl directly so that a large body passes
// through piece by piece. Failure carries a sentence for the user, while a download that breaks
// off midway is a plain Error. During a stream the libcurl callbacks and stream() share one
// Streamed record, which also holds an exception until libcurl has returned.
constexpr std::string_view LINK_PATH = "/api/sync/link";
// An error answer's body is read this far for its message.
constexpr std::size_t ERROR_BODY = 1 << 20;

std::string unreachable(const std::string& reason) {
  return "Zelto Online cannot be reached (" + reason + "): check the connection.";
}

// The error member of an error answer's body, or "".
std::string error_member(const std::string& body) {
  // The body may be a web page, or may have been cut in the middle of a character. Whatever cannot
  // be parsed gives "", and refuse() then names the status instead.
  try {
    Json v = loads(repair_utf8(body));
    if (v.is_object() && v.contains("error") && v["error"].is_string())
      return v["error"].get<std::string>();
  } catch (const std::exception&) {
  }
  return "";
}

}  // namespace

Online::Online(std::optional<std::string> server, std::optional<std::string> token) {
  const Json c = conf();
  std::string base;
  if (server && !server->empty()) {
    base = *server;
  } else if (c.contains("server") && c["server"].is_string() &&
             !c["server"].get<std::string>().empty()) {
    base = c["server"].get<std::string>();
  } else {
    base = DEFAULT_SERVER();
  }
  while (base.ends_with("/")) base.pop_back();
  // The base has no trailing slash and the paths begin with one, so joining them in request()
  // gives exactly one slash.
  server_ = base;
  token_ = token ? *token : secrets::secret_get(TOKEN).value_or("");
}

http::Request Online::request(const std::string& method, const std::string& path,
                              const http::Headers& headers, double timeout) const {
  http::Request r;
  r.method = method;
  r.url = server_ + path;
  r.headers.set("User-Agent", std::string(UA));
  // Order matters here: the caller's headers come after the User-Agent and may replace it, while
  // the token is set last and stands over an Authorization header from the caller.
  for (const auto& [k, v] : headers.items()) r.headers.set(k, v);
  if (!token_.empty()) r.headers.set("Authorization", "Bearer " + token_);
  r.idle_timeout = timeout;
  // No limit on the whole exchange, so a long transfer is not cut off while data still moves;
  // idle_timeout bounds the waits.
  r.timeout = 0;
  // A proxy on another machine would take a loopback address to mean itself, so requests to this
  // computer bypass it.
  r.no_proxy = server_.starts_with("http://127.0.0.1") || server_.starts_with("http://localhost");
  return r;
}

void Online::refuse(int status, const std::string& path, const std::string& body) const {
  // While linking, a 401 concerns the email and password just typed, not a stored key, so it falls
  // through to the service's own message.
  if (status == 401 && path.find(LINK_PATH) == std::string::npos)
    throw Failure(
        "Zelto Online refused this computer's key: sign in again in Settings, Zelto Online.");
  std::string said = error_member(body);
  if (!said.empty()) throw Failure(said);
  throw Failure("Zelto Online answered " + std::to_string(status));
}

http::Response Online::call(const std::string& method, const std::string& path, const Json* body,
                            const std::string* raw, const http::Headers& headers, double timeout) {
  http::Request r = request(method, path, headers, timeout);
  // raw wins when both are given, and with neither the request goes out without a body. Both
  // pointers are only borrowed for the call.
  if (raw) {
    r.headers.set("Content-Type", "application/octet-stream");
    r.body = *raw;
  } else if (body) {
    r.headers.set("Content-Type", "application/json");
    r.body = dumps(*body);
  }
  http::CurlClient client({.timeout = 0, .user_agent = std::string(UA)});
  http::Response answer;
  try {
    answer = client.send(r);
  } catch (const http::RequestError& e) {
    throw Failure(unreachable(e.what()));
  }
  if (answer.status < 200 || answer.status > 299) refuse(answer.status, path, answer.body);
  return answer;
}

Json Online::json(const std::string& method, const std::string& path, const Json* body) {
  http::Response answer = call(method, path, body);
  Json envelope = loads(answer.body);
  if (!envelope.is_object()) throw ParseError("Zelto Online's answer is not a JSON object.");
  const Json ok = envelope.value("ok", Json());
  // true and nonzero numbers count as success; an absent, null or text "ok" does not, so even
  // "true" in quotes is a failure.
  const bool yes = ok.is_boolean() ? ok.get<bool>() : (ok.is_number() && ok.get<double>() != 0);
  if (!yes) {
    const Json error = envelope.value("error", Json());
    if (error.is_string() && !error.get<std::string>().empty())
      throw Failure(error.get<std::string>());
    throw Failure("Zelto Online did not answer");
  }
  // Absent data comes back as null, so a caller that needs a certain shape has to check it, as
  // crawls() does.
  return envelope.value("data", Json());
}

// --------------------------------------------------------------- streaming

namespace {

// The two function pointers borrow stream()'s arguments and hold only while it runs. A status of
// -1 means it has not been read from libcurl yet.
struct Streamed {
  const std::function<void(const http::Headers&)>* head;
  const std::function<void(std::string_view)>* sink;
  CURL* easy = nullptr;
  http::Headers headers;
  long status = -1;
  bool head_given = false;
  std::string error_body;
  std::exception_ptr failed;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* s = static_cast<Streamed*>(user);
  std::string_view line(data, size * count);
  // One transfer can deliver several header blocks, for instance an interim 100 answer before the
  // real one. Starting afresh at each status line leaves only the last block for head.
  if (line.starts_with("HTTP/")) {
    s->headers = http::Headers();
    return line.size();
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos)
    s->headers.add(strip(line.substr(0, colon)), strip(line.substr(colon + 1)));
  return line.size();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* s = static_cast<Streamed*>(user);
  const std::size_t n = size * count;
  // The headers are complete by the first piece of body, so the status is known here; it is read
  // once and kept.
  if (s->status < 0) curl_easy_getinfo(s->easy, CURLINFO_RESPONSE_CODE, &s->status);
  if (s->status < 200 || s->status > 299) {
    // An error page goes to this buffer and never to the sink. The size is tested before the
    // append, so the last piece may carry the text past ERROR_BODY. Returning n lets the transfer
    // end normally, so that refuse() can read the message.
    if (s->error_body.size() < ERROR_BODY) s->error_body.append(data, std::min(n, ERROR_BODY));
    return n;
  }
  try {
    if (!s->head_given) {
      // Set before the call, so a head that throws is not called a second time.
      s->head_given = true;
      (*s->head)(s->headers);
    }
    (*s->sink)({data, n});
  } catch (...) {
    // An exception must not unwind through libcurl's C code. It is parked here, and returning 0
    // for a piece that has bytes makes libcurl stop the transfer.
    s->failed = std::current_exception();
    return 0;
  }
  return n;
}

}  // namespace

void Online::stream(const std::string& path, const std::function<void(const http::Headers&)>& head,
                    const std::function<void(std::string_view)>& sink, double timeout) {
  const http::Request r = request("GET", path, {}, timeout);
  CURL* c = curl_easy_init();
  if (!c) throw Failure(unreachable("the network library could not start"));
  curl_slist* list = nullptr;
  // curl_slist_append copies the text, so the temporary string may go at once.
  for (const auto& [k, v] : r.headers.items())
    list = curl_slist_append(list, (k + ": " + v).c_str());
  Streamed s{&head, &sink, c};
  char error[CURL_ERROR_SIZE] = {0};
  const long secs = static_cast<long>(timeout);
  curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Redirects are not followed: the download and its token stay on the
  // service's own address, and a redirect answers as an error status.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, secs);
  // Together these two end a stalled transfer, not a slow one: with the default of 600, it stops
  // after 600 seconds below 1 byte per second. No limit is set on the total time.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, secs);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &s);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &s);
  // An empty proxy string also overrides proxies named in the environment.
  if (r.no_proxy) curl_easy_setopt(c, CURLOPT_PROXY, "");
  const CURLcode code = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // The list must outlive the transfer, and both releases come before the first throw below, so no
  // error path leaks them.
  curl_slist_free_all(list);
  curl_easy_cleanup(c);
  // Checked first, because a stopped sink also shows up as a libcurl write error, which would hide
  // the real cause.
  if (s.failed) std::rethrow_exception(s.failed);
  if (code != CURLE_OK) {
    std::string reason = *error ? error : curl_easy_strerror(code);
    // With no status received, the service was never reached; after that point the download counts
    // as broken off.
    if (!s.head_given && status == 0) throw Failure(unreachable(reason));
    throw Error("The download from Zelto Online broke off (" + reason + ").");
  }
  if (status < 200 || status > 299) refuse(static_cast<int>(status), path, s.error_body);
  // A successful answer with an empty body never reaches on_body, so head is called here and the
  // sink not at all.
  if (!s.head_given) head(s.headers);
}

}  // namespace zelto::online
