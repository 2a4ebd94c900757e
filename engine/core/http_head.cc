// Answers the client cannot read, though the site sent them. Browsers read
// up to 256 KiB of headers; libcurl stops at MAX_HEAD in all through the
// header callback, and on its own at any one line longer than
// CURL_MAX_HTTP_HEADER (a build constant, 100 KiB in Debian's libcurl 7.88,
// with no option to raise it), failing then as "Out of memory". It fails
// the same way on a status line that long, and as "Received HTTP/0.9 when
// not allowed" on bytes that are no HTTP/1 answer (a server that speaks
// HTTP/2 only). Each is the page's fault: the site answered, once, and
// asking again would get the same bytes. The page is asked once: the
// sentence names what that one reading saw. So is an answer whose status
// line came and whose rest did not, the connection closing under it or its
// time running out: the site answered, and the sentence says with what.
#include <curl/curl.h>

#include <cstdio>

#include "core/http_easy.h"
#include "core/numbers.h"

namespace zelto::http::detail {

namespace {

// How much of a long address a sentence shows.
constexpr std::size_t kShownAddress = 120;

std::string sentence(const std::string& url, int status, const std::string& why) {
  return std::string(SITE_ANSWERED) + url + " with status " + std::to_string(status) + ", " +
         std::string(HEAD_PAST_READ) + ": " + why + ". The page was not read.";
}

}  // namespace

std::string bytes_text(std::size_t n) {
  return format_thousands(static_cast<std::int64_t>(n)) + " bytes";
}

std::string shown_address(const std::string& url) {
  if (url.size() <= kShownAddress) return url;
  std::size_t end = kShownAddress;
  // Never half a UTF-8 character.
  while (end > 0 && (static_cast<unsigned char>(url[end]) & 0xC0) == 0x80) --end;
  return url.substr(0, end) + "…";
}

namespace {

// "2 seconds", "0.5 seconds", "1 second".
std::string seconds_text(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", seconds);
  return std::string(buf) + (std::string_view(buf) == "1" ? " second" : " seconds");
}

// Failures that end an answer after its status line: the connection closed
// or broke under it, or its time ran out.
bool closed_early(CURLcode code) {
  return code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING;
}

// What was missing when the connection closed.
std::string cut_words(CURL* c, const Transfer& t) {
  if (!t.head_done) return "its headers were cut short: the connection closed before they ended";
  curl_off_t got = 0, announced = -1;
  curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &got);
  curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  std::string words = "its body was cut short: the connection closed after " +
                      bytes_text(static_cast<std::size_t>(got));
  if (announced > got) {
    words = "its body was cut short: the connection closed after " +
            format_thousands(static_cast<std::int64_t>(got)) + " of the " +
            bytes_text(static_cast<std::size_t>(announced)) + " its Content-Length announced";
  } else {
    words += ", before the body's end";
  }
  return words;
}

// What had come when the time ran out: a wait with no data at all
// (Request::idle_timeout), or the whole request's time.
std::string slow_words(CURL* c, const Transfer& t, const Request& request) {
  curl_off_t got = 0;
  curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &got);
  const std::string part = t.head_done ? "body" : "headers";
  if (request.idle_timeout > 0) {
    return "its " + part + " stopped arriving: no data came for " +
           seconds_text(request.idle_timeout) + ", and the request timed out with " +
           bytes_text(static_cast<std::size_t>(got)) + " of its body read";
  }
  double total = 0;
  curl_easy_getinfo(c, CURLINFO_TOTAL_TIME, &total);
  return "its " + part + " arrived too slowly: the request timed out after " + seconds_text(total) +
         " with " + bytes_text(static_cast<std::size_t>(got)) + " of its body read";
}

}  // namespace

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
  return HeadTooLarge(
      t.head_status,
      sentence(url, t.head_status,
               "one of its header lines is longer than the " + bytes_text(CURL_MAX_HTTP_HEADER) +
                   " this client reads in one line (browsers read up to " + bytes_text(MAX_HEAD) +
                   " of headers)"));
}

std::optional<BadAnswer> answer_fault(CURLcode code, const Transfer& t, const std::string& url,
                                      bool asked) {
  if (!asked || t.head_status != 0) return std::nullopt;
  if (code == CURLE_OUT_OF_MEMORY) {
    return BadAnswer(std::string(SITE_ANSWERED) + url + " with a status line longer than the " +
                     bytes_text(CURL_MAX_HTTP_HEADER) +
                     " this client reads in one line. The page was not read.");
  }
  if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_WEIRD_SERVER_REPLY ||
      code == CURLE_HTTP2) {
    const std::string said = *t.error ? t.error : curl_easy_strerror(code);
    return BadAnswer(std::string(SITE_ANSWERED) + url +
                     " with bytes that are not an HTTP/1.1 answer (\"" + said +
                     ".\"); it may speak HTTP/2 only, which this client does not "
                     "offer without TLS. The page was not read.");
  }
  return std::nullopt;
}

std::optional<CutAnswer> cut_fault(CURL* c, CURLcode code, const Transfer& t,
                                   const Request& request, const std::string& url) {
  if (t.head_status == 0) return std::nullopt;
  const bool slow = code == CURLE_OPERATION_TIMEDOUT;
  if (!slow && !closed_early(code)) return std::nullopt;
  const std::string why = slow ? slow_words(c, t, request) : cut_words(c, t);
  return CutAnswer(slow ? "ReadTimeout" : "ReadError", t.head_status,
                   std::string(SITE_ANSWERED) + url + " with status " +
                       std::to_string(t.head_status) + ", but " + why + ". The page was not read.");
}

std::optional<NotSent> unbuilt(CURLcode code, const Transfer& t, const std::string& url,
                               bool asked) {
  if (code != CURLE_OUT_OF_MEMORY || asked || t.head_status != 0) return std::nullopt;
  const std::string said = *t.error ? t.error : curl_easy_strerror(code);
  return NotSent("The request to " + shown_address(url) +
                 " was never sent: the HTTP library could not build it (\"" + said + ".\").");
}

}  // namespace zelto::http::detail

namespace zelto::http {

namespace {

// Room left for the request line's words and the headers libcurl adds
// (Host, Accept-Encoding, the kept cookies, which it caps at 8 KiB).
constexpr std::size_t kHeadRoom = 16 * 1024;

}  // namespace

std::optional<NotSent> too_long(const std::string& url, const Headers& headers) {
  std::size_t size = url.size() + kHeadRoom;
  for (const auto& [name, value] : headers.items()) size += name.size() + value.size() + 4;
  if (size <= MAX_REQUEST_HEAD) return std::nullopt;
  return NotSent("The address " + detail::shown_address(url) + " is " +
                 detail::bytes_text(url.size()) +
                 " long, more than a request of this client may hold (" +
                 detail::bytes_text(MAX_REQUEST_HEAD) +
                 " with its headers), so it was never requested; servers commonly refuse "
                 "request lines longer than 8 KB.");
}

bool never_sent(const RequestError& e) {
  return dynamic_cast<const NotSent*>(&e) || e.kind() == "InvalidURL";
}

bool site_answered(const RequestError& e) {
  return dynamic_cast<const HeadTooLarge*>(&e) || dynamic_cast<const BadAnswer*>(&e) ||
         dynamic_cast<const CutAnswer*>(&e) || e.kind() == "TooLarge" ||
         e.kind() == "DecodingError";
}

}  // namespace zelto::http
