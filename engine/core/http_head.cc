// Answers the client cannot read, though the site sent them. Browsers read
// up to 256 KiB of headers; libcurl stops at MAX_HEAD in all through the
// header callback, and on its own at any one line longer than
// CURL_MAX_HTTP_HEADER (a build constant, 100 KiB in Debian's libcurl 7.88,
// with no option to raise it), failing then as "Out of memory". It fails
// the same way on a status line that long, and as "Received HTTP/0.9 when
// not allowed" on bytes that are no HTTP/1 answer (a server that speaks
// HTTP/2 only). Each is the page's fault: the site answered, once, and
// asking again would get the same bytes. The page is asked once: the
// sentence names what that one reading saw.
#include <curl/curl.h>

#include "core/http_easy.h"
#include "core/numbers.h"

namespace zelto::http::detail {

namespace {

std::string sentence(const std::string& url, int status, const std::string& why) {
  return std::string(SITE_ANSWERED) + url + " with status " + std::to_string(status) + ", " +
         std::string(HEAD_PAST_READ) + ": " + why + ". The page was not read.";
}

std::string bytes_text(std::size_t n) {
  return format_thousands(static_cast<std::int64_t>(n)) + " bytes";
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

}  // namespace zelto::http::detail

namespace zelto::http {

bool site_answered(const RequestError& e) {
  return dynamic_cast<const HeadTooLarge*>(&e) || dynamic_cast<const BadAnswer*>(&e) ||
         e.kind() == "TooLarge" || e.kind() == "DecodingError";
}

}  // namespace zelto::http
