// An answer whose head the client cannot read. Browsers read up to 256 KiB
// of headers; libcurl stops at MAX_HEAD in all through the header callback,
// and on its own at any one line longer than CURL_MAX_HTTP_HEADER (a build
// constant, 100 KiB in Debian's libcurl 7.88, with no option to raise it),
// failing then as "Out of memory" with the status line already read. Both
// are the page's fault: the site answered. For the long line, the head is
// read a second time by hand, only to name that header and its size:
//
//   GET /page HTTP/1.1            HTTP/1.1 200 OK
//   Host: site                    Content-Security-Policy: <150 KB>   <- named
//   Connection: close             ...
#include <curl/curl.h>
#include <poll.h>

#include <chrono>
#include <cstring>

#include "core/http_easy.h"
#include "core/numbers.h"

namespace zelto::http::detail {

namespace {

// The most of a head the raw reading takes: a line past libcurl's limit
// and the headers around it.
constexpr std::size_t RAW_HEAD_MOST = 2 * MAX_HEAD;
constexpr int POLL_MILLIS = 50;

std::string part_of(CURLU* u, CURLUPart part) {
  char* text = nullptr;
  std::string out;
  if (curl_url_get(u, part, &text, 0) == CURLUE_OK && text) out = text;
  curl_free(text);
  return out;
}

// "GET <path> HTTP/1.1" with the hop's own headers, its Host first.
std::string request_text(const Transfer& t, const std::string& url) {
  CURLU* u = curl_url();
  curl_url_set(u, CURLUPART_URL, url.c_str(), 0);
  std::string target = part_of(u, CURLUPART_PATH);
  if (target.empty()) target = "/";
  const std::string query = part_of(u, CURLUPART_QUERY);
  if (!query.empty()) target += "?" + query;
  std::string host = part_of(u, CURLUPART_HOST);
  const std::string port = part_of(u, CURLUPART_PORT);
  if (!port.empty()) host += ":" + port;
  curl_url_cleanup(u);
  std::string text = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  for (const curl_slist* h = t.list; h; h = h->next) {
    std::string_view line = h->data;
    if (line.find(':') == std::string_view::npos || line.ends_with(":")) continue;
    text += std::string(line) + "\r\n";
  }
  return text + "Accept-Encoding: identity\r\nConnection: close\r\n\r\n";
}

bool wait_socket(curl_socket_t socket, short events, std::chrono::steady_clock::time_point until) {
  if (std::chrono::steady_clock::now() >= until) return false;
  pollfd p{static_cast<int>(socket), events, 0};
  return ::poll(&p, 1, POLL_MILLIS) >= 0;
}

// The head of the answer, read over a connection libcurl made (TLS and a
// proxy tunnel included); "" when it cannot be had.
std::string raw_head(const Transfer& t, const std::string& url) {
  CURL* c = curl_easy_init();
  if (!c) return "";
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(t.timeout));
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_HTTPPROXYTUNNEL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.timeout * 1000));
  curl_easy_setopt(c, CURLOPT_RESOLVE, t.resolve);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, t.verify_tls ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, t.verify_tls ? 2L : 0L);
  curl_easy_setopt(c, CURLOPT_SSL_ENABLE_ALPN, 0L);
  if (!t.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, t.ca_file.c_str());
  if (t.no_proxy) curl_easy_setopt(c, CURLOPT_PROXY, "");
  std::string head;
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_perform(c) == CURLE_OK &&
      curl_easy_getinfo(c, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
      socket != CURL_SOCKET_BAD) {
    const std::string ask = request_text(t, url);
    std::size_t sent = 0;
    while (sent < ask.size()) {
      std::size_t n = 0;
      CURLcode rc = curl_easy_send(c, ask.data() + sent, ask.size() - sent, &n);
      if (rc == CURLE_AGAIN) {
        if (!wait_socket(socket, POLLOUT, until)) break;
        continue;
      }
      if (rc != CURLE_OK) break;
      sent += n;
    }
    char buf[16384];
    while (sent == ask.size() && head.size() < RAW_HEAD_MOST &&
           head.find("\r\n\r\n") == std::string::npos) {
      std::size_t n = 0;
      CURLcode rc = curl_easy_recv(c, buf, sizeof buf, &n);
      if (rc == CURLE_AGAIN) {
        if (!wait_socket(socket, POLLIN, until)) break;
        continue;
      }
      if (rc != CURLE_OK || n == 0) break;
      head.append(buf, n);
    }
  }
  curl_easy_cleanup(c);
  return head;
}

std::string sentence(const std::string& url, int status, const std::string& why) {
  return "The site answered " + url + " with status " + std::to_string(status) + ", " +
         std::string(HEAD_PAST_READ) + ": " + why + ". The page was not read.";
}

std::string bytes_text(std::size_t n) {
  return format_thousands(static_cast<std::int64_t>(n)) + " bytes";
}

}  // namespace

std::optional<LongLine> longest_header_line(const Transfer& t, const std::string& url) {
  const std::string head = raw_head(t, url);
  std::size_t at = head.find('\n');  // past the status line
  if (at == std::string::npos) return std::nullopt;
  std::optional<LongLine> longest;
  for (++at; at < head.size();) {
    std::size_t end = head.find('\n', at);
    const std::size_t stop = end == std::string::npos ? head.size() : end + 1;
    std::string_view line(head.data() + at, stop - at);
    if (line == "\r\n" || line == "\n") break;
    if (!longest || line.size() > longest->bytes) {
      std::size_t colon = line.find(':');
      longest = LongLine{std::string(line.substr(0, std::min(colon, line.size()))), line.size()};
    }
    at = stop;
  }
  return longest;
}

std::optional<HeadTooLarge> head_fault(CURLcode code, const Transfer& t, const std::string& url) {
  if (t.head_too_large) {
    return HeadTooLarge(
        t.head_status,
        sentence(url, t.head_status,
                 "its headers come to more than " + bytes_text(MAX_HEAD) +
                     ", the most browsers read, and its " + t.long_header + " header (" +
                     bytes_text(t.long_header_bytes) + ") went past that"));
  }
  // libcurl read the status line and then gave up on a header line too long
  // for its buffer.
  if (code != CURLE_OUT_OF_MEMORY || t.head_status == 0 || t.head_done) return std::nullopt;
  const std::string limit = bytes_text(CURL_MAX_HTTP_HEADER);
  std::optional<LongLine> line = longest_header_line(t, url);
  if (!line || line->name.empty()) {
    return HeadTooLarge(t.head_status, sentence(url, t.head_status,
                                                "one of its header lines is longer than the " +
                                                    limit + " this client reads in one line"));
  }
  return HeadTooLarge(t.head_status,
                      sentence(url, t.head_status,
                               "its " + line->name + " header is " + bytes_text(line->bytes) +
                                   ", longer than the " + limit +
                                   " this client reads in one line (browsers read up to " +
                                   bytes_text(MAX_HEAD) + " of headers)"));
}

}  // namespace zelto::http::detail
