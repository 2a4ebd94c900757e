#include "core/http_easy.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "core/name_hash.h"
#include "core/text.h"

namespace zelto::http::detail {

namespace {

// Headers that never follow a redirect to another host.
const char* const kAlwaysSecret[] = {"authorization", "cookie", "proxy-authorization"};

std::string trim_ascii(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
    --e;
  return std::string(s.substr(b, e - b));
}

// Makes room for the whole body the answer announces (up to the cap) before
// its first bytes are kept: growing by doubling would hold up to twice the
// body, and a copy of it at each step. A body sent with a content coding is
// decoded to a length of its own, so only a plain one is sized ahead.
void reserve_announced(Transfer& t) {
  const Headers& h = t.response.headers;
  if (h.has("Content-Encoding")) return;
  auto length = h.get("Content-Length");
  if (!length) return;
  std::uint64_t n = 0;
  const std::string& text = *length;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n == 0) return;
  t.response.body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(n, t.max_body)));
}

// Whether n more body bytes fit in the transfer's room. The first transfer
// to meet the bound takes the lead and reads on alone, so the room never
// holds every transfer waiting on another.
bool room_for(Transfer& t, std::size_t n) {
  BodyRoom* room = t.room;
  if (!room || room->most == 0 || room->held + n <= room->most || room->lead == &t) return true;
  if (room->lead) return false;
  room->lead = &t;
  return true;
}

void take_room(Transfer& t, std::size_t n) {
  if (t.room) t.room->held += n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  t->last_activity = std::chrono::steady_clock::now();
  std::string& body = t->response.body;
  if (body.size() + n > t->max_body) {
    // The cap holds while reading: nothing past it is ever kept.
    if (t->truncate) {
      const std::size_t kept = t->max_body - body.size();
      body.append(data, kept);
      take_room(*t, kept);
      t->response.truncated = true;
    } else {
      t->too_large = true;
    }
    return 0;
  }
  if (!room_for(*t, n)) {
    // libcurl keeps these bytes and hands them over again once resumed.
    t->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (body.empty()) reserve_announced(*t);
  body.append(data, n);
  take_room(*t, n);
  return n;
}

// The code of a status line ("HTTP/1.1 200 OK"), or 0.
int status_of(std::string_view line) {
  std::size_t space = line.find(' ');
  int code = 0;
  if (space == std::string_view::npos) return 0;
  std::string_view digits = line.substr(space + 1, 3);
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  return ec == std::errc() && end == digits.data() + digits.size() ? code : 0;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->last_activity = std::chrono::steady_clock::now();
  std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new answer begins (an interim 1xx answer may come before the final one).
    t->response.headers = Headers();
    t->head_bytes = line.size();
    t->head_status = status_of(line);
    t->head_done = false;
    return line.size();
  }
  if (line == "\r\n" || line == "\n") {
    t->head_done = true;
    return line.size();
  }
  auto colon = line.find(':');
  t->head_bytes += line.size();
  if (t->head_bytes > MAX_HEAD) {
    // Past what a browser reads: the answer ends here, named by this header.
    t->head_too_large = true;
    t->long_header = trim_ascii(line.substr(0, std::min(colon, line.size())));
    t->long_header_bytes = line.size();
    return 0;
  }
  if (colon != std::string_view::npos) {
    t->response.headers.add(trim_ascii(line.substr(0, colon)), trim_ascii(line.substr(colon + 1)));
  }
  return line.size();
}

// Notes when bytes last moved in either direction (the upload of a
// request body counts), so a wait is measured from the last data.
int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  if (dlnow + ulnow != t->moved) {
    t->moved = dlnow + ulnow;
    t->last_activity = std::chrono::steady_clock::now();
  }
  return 0;
}

// How often a watched transfer looks at its stop flag and its wait.
constexpr int kWatchMillis = 25;

// The kind of a failed transfer, named as callers print it.
std::string kind_of(CURLcode code, bool connected) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return "ConnectError";
    case CURLE_OPERATION_TIMEDOUT:
      return connected ? "ReadTimeout" : "ConnectTimeout";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return "CertificateError";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_USE_SSL_FAILED:
      return "TLSError";
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "InvalidURL";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return "ReadError";
    case CURLE_BAD_CONTENT_ENCODING:
      return "DecodingError";
    case CURLE_ABORTED_BY_CALLBACK:
      return "Stopped";
    default:
      return "ProtocolError";
  }
}

std::string message_of(CURLcode code, const char* detail, const std::string& url) {
  if (code == CURLE_ABORTED_BY_CALLBACK) return "The request to " + url + " was stopped.";
  std::string text = detail && *detail ? detail : curl_easy_strerror(code);
  if (code == CURLE_COULDNT_RESOLVE_HOST) {
    // The resolver's own words, which readers of stored failures classify.
    text = "Name or service not known (" + text + ")";
  }
  if (code == CURLE_BAD_CONTENT_ENCODING) {
    return std::string(SITE_ANSWERED) + url + " with a body that does not decode as its " +
           "Content-Encoding says (" + text + "). The page was not read.";
  }
  if (code == CURLE_PEER_FAILED_VERIFICATION) {
    // The wording TLS libraries use, which callers test for.
    text = "[SSL: CERTIFICATE_VERIFY_FAILED] certificate verify failed: " + text;
  }
  return "The request to " + url + " failed: " + text + ".";
}

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool same_origin_host(const std::string& a, const std::string& b) {
  return !a.empty() && ascii_lower(host_of(a)) == ascii_lower(host_of(b));
}

// The address without a user name or password: a Location that carries
// them sends no credentials on the next hop.
std::string without_userinfo(const std::string& url) {
  CURLU* u = curl_url();
  std::string out = url;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    curl_url_set(u, CURLUPART_USER, nullptr, 0);
    curl_url_set(u, CURLUPART_PASSWORD, nullptr, 0);
    curl_url_set(u, CURLUPART_OPTIONS, nullptr, 0);
    char* full = nullptr;
    if (curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK) out = full;
    curl_free(full);
  }
  curl_url_cleanup(u);
  return out;
}

// The domain of one line of libcurl's cookie list (Netscape format).
std::string cookie_domain(const std::string& line) {
  std::string domain = line.substr(0, line.find('\t'));
  if (domain.rfind("#HttpOnly_", 0) == 0) domain.erase(0, 10);
  while (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
  return ascii_lower(domain);
}

}  // namespace

void leave_room(Transfer& t) {
  if (!t.room) return;
  t.room->held -= std::min(t.room->held, t.response.body.size());
  if (t.room->lead == &t) t.room->lead = nullptr;
  t.room = nullptr;
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Transfer::~Transfer() {
  curl_slist_free_all(list);
  curl_slist_free_all(resolve);
}

Request with_defaults(const Request& request, const ClientOptions& options) {
  Request hop = request;
  if (!hop.headers.has("User-Agent") && !options.user_agent.empty())
    hop.headers.add("User-Agent", options.user_agent);
  return hop;
}

void prepare(CURL* c, const ClientOptions& options, const Request& request, const std::string& url,
             const Headers& headers, Transfer& t) {
  t.max_body = request.max_body;
  t.truncate = request.truncate_body;
  for (const auto& [k, v] : headers.items())
    t.list = curl_slist_append(t.list, (k + ": " + v).c_str());
  // No "Expect: 100-continue" pause on uploads.
  t.list = curl_slist_append(t.list, "Expect:");

  double timeout =
      std::min(request.timeout, options.timeout > 0 ? options.timeout : request.timeout);
  if (request.idle_timeout > 0) timeout = 0;  // each wait is bounded instead
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, t.list);
  for (const auto& entry : request.resolve) t.resolve = curl_slist_append(t.resolve, entry.c_str());
  curl_easy_setopt(c, CURLOPT_RESOLVE, t.resolve);  // null clears an earlier list
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t.error);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout * 1000));
  if (request.idle_timeout > 0) {
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.idle_timeout * 1000));
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  }
  if (request.no_proxy) curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, options.verify_tls ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, options.verify_tls ? 2L : 0L);
  if (!options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION,
                   options.http2 && request.alpn ? CURL_HTTP_VERSION_2TLS : CURL_HTTP_VERSION_1_1);
  if (!options.alpn || !request.alpn) curl_easy_setopt(c, CURLOPT_SSL_ENABLE_ALPN, 0L);
  // libcurl reuses a kept connection whether or not it offered ALPN: a
  // request that must not offer it gets a new one.
  if (!options.alpn || !request.alpn) curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  // "": the cookie engine on, reading no file; the kept cookies are the
  // ones of this client's earlier answers.
  if (options.cookies.keep) curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
  if (request.decode_content) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  if (request.method == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET") {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
}

Response finish(CURL* c, CURLcode code, Transfer& t, const Request& request,
                const std::string& url) {
  if (auto fault = head_fault(code, t, url)) throw *fault;
  if (t.too_large) {
    throw RequestError("TooLarge", std::string(SITE_ANSWERED) + url + " with a body larger than " +
                                       std::to_string(request.max_body) +
                                       " bytes, the most this client reads.");
  }
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && t.response.truncated)) {
    double connect = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME, &connect);
    long asked = 0;  // request bytes sent: a connection was made and asked
    curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &asked);
    if (auto fault = answer_fault(code, t, url, asked > 0)) throw *fault;
    if (auto unsent = unbuilt(code, t, url, asked > 0)) throw *unsent;
    if (auto cut = cut_fault(c, code, t, request, url)) throw *cut;
    // A reused connection (HTTP/1.1 keep-alive, HTTP/2) took no time to
    // connect: a request sent over it was connected all the same, so its
    // time-out is one of reading.
    throw RequestError(kind_of(code, connect > 0 || asked > 0), message_of(code, t.error, url));
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // libcurl takes some status lines it cannot read a code from ("HTTP/200
  // OK") for an answer of status 0: no answer the caller could judge.
  const bool http = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
  if (http && (status < 100 || status > 999)) {
    throw RequestError("ProtocolError",
                       std::string(SITE_ANSWERED) + url +
                           " with a status line that holds no status code of three digits, so "
                           "its answer could not be read.");
  }
  long version = 0;
  curl_easy_getinfo(c, CURLINFO_HTTP_VERSION, &version);
  t.response.status = static_cast<int>(status);
  t.response.url = url;
  t.response.http_version = version == CURL_HTTP_VERSION_2_0   ? "2"
                            : version == CURL_HTTP_VERSION_1_0 ? "1.0"
                                                               : "1.1";
  return std::move(t.response);
}

std::optional<std::string> next_hop(const Request& request, Request& hop, const std::string& url,
                                    Response& answer, std::vector<Response>& history,
                                    int max_redirects) {
  if (!request.follow_redirects || !is_redirect(answer.status) || !answer.headers.has("Location")) {
    return std::nullopt;
  }
  if (static_cast<int>(history.size()) >= max_redirects) {
    throw TooManyRedirects("The address " + request.url + " redirected more than " +
                           std::to_string(max_redirects) + " times.");
  }
  std::string next = without_userinfo(resolve_location(url, *answer.headers.get("Location")));
  if (!same_origin_host(next, request.url)) {
    // Secrets meant for the first host never go to another one.
    for (const char* name : kAlwaysSecret) hop.headers.remove(name);
    for (const auto& name : request.secret_headers) hop.headers.remove(name);
  }
  if (answer.status == 303 ||
      ((answer.status == 301 || answer.status == 302) && hop.method == "POST")) {
    hop.method = "GET";
    hop.body.clear();
  }
  answer.body.clear();
  history.push_back(std::move(answer));
  return next;
}

CURLcode perform_watched(CURL* c, const Request& request, Transfer& t) {
  auto stopped = [&] {
    return (request.stop && request.stop->load()) || (request.should_stop && request.should_stop());
  };
  if (stopped()) return CURLE_ABORTED_BY_CALLBACK;
  CURLM* m = curl_multi_init();
  if (!m) return CURLE_OUT_OF_MEMORY;
  curl_multi_add_handle(m, c);
  t.last_activity = std::chrono::steady_clock::now();
  const auto idle = std::chrono::duration<double>(request.idle_timeout);
  CURLcode code = CURLE_OK;
  while (true) {
    int running = 0;
    if (curl_multi_perform(m, &running) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(m, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == c) code = msg->data.result;
      break;
    }
    if (stopped()) {
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (request.idle_timeout > 0 && std::chrono::steady_clock::now() - t.last_activity > idle) {
      std::snprintf(t.error, sizeof t.error, "no data for %g seconds", request.idle_timeout);
      code = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    curl_multi_poll(m, nullptr, 0, kWatchMillis, nullptr);
  }
  // Removing a handle mid-transfer ends it; cleaning the multi handle up
  // closes its connection, so the server sees the close now.
  curl_multi_remove_handle(m, c);
  curl_multi_cleanup(m);
  return code;
}

// A kept jar's bounds, the figures RFC 6265 section 6.1 asks a client to
// hold at least: cookies of one domain, and in all.
constexpr std::size_t kCookiesPerDomain = 50;
constexpr std::size_t kCookiesInAll = 3000;

void keep_accepted_cookies(CURL* c, const CookiePolicy& policy, bool answer_set_cookies) {
  // The jar changes only through an answer's Set-Cookie headers.
  if (!policy.keep || !answer_set_cookies) return;
  curl_slist* cookies = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_COOKIELIST, &cookies) != CURLE_OK || !cookies) return;
  // libcurl lists each domain's cookies in the order they were first set.
  std::vector<std::string> lines, domains;
  bool dropped = false;
  for (curl_slist* item = cookies; item; item = item->next) {
    std::string line = item->data;
    std::string domain = cookie_domain(line);
    if (policy.accept && !policy.accept(domain)) {
      dropped = true;
      continue;
    }
    lines.push_back(std::move(line));
    domains.push_back(std::move(domain));
  }
  curl_slist_free_all(cookies);
  NameMap<std::size_t> of_domain, seen;
  for (const auto& d : domains) ++of_domain[d];
  std::vector<bool> kept(lines.size(), true);
  std::size_t left = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The oldest of a domain past its bound go.
    if (of_domain[domains[i]] - seen[domains[i]]++ > kCookiesPerDomain) {
      kept[i] = false;
      --left;
    }
  }
  for (std::size_t i = 0; i < lines.size() && left > kCookiesInAll; ++i) {
    if (kept[i]) {
      kept[i] = false;
      --left;
    }
  }
  if (!dropped && left == lines.size()) return;
  curl_easy_setopt(c, CURLOPT_COOKIELIST, "ALL");
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (kept[i]) curl_easy_setopt(c, CURLOPT_COOKIELIST, lines[i].c_str());
}

}  // namespace zelto::http::detail
