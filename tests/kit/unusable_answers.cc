/*
 * Builds a table of raw server answers, each paired with words expected in the failure a client
 * reports for it. Small helpers make the oversized parts, and the table is built on the first call
 * and shared after that. The sizes in the answers and the figures in the expected words depend on
 * each other, so they must change together.
 */
#include "unusable_answers.h"

namespace zelto::testkit {

namespace {

// The bytes an HTTP/2 server sends first: an empty SETTINGS frame.
const std::string HTTP2_PREFACE("\x00\x00\x00\x04\x00\x00\x00\x00\x00", 9);

// Content-Length and the second value both carry 52,428,801, one byte past the cap; the text
// itself holds headers only.
RawAnswer past_body_cap() {
  return {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
              std::to_string(PAST_BODY_CAP) + "\r\nConnection: close\r\n\r\n",
          PAST_BODY_CAP};
}

// The reason phrase alone is 1,048,576 letters, about ten times the 102,400-byte line limit.
RawAnswer long_status_line() {
  return {"HTTP/1.1 200 " + std::string(1 << 20, 'O') + "\r\nContent-Length: 0\r\n\r\n", 0};
}

// The line is the value plus the name, a colon, a space and CRLF: "X-C" with 90 * 1024 bytes gives
// 3 + 2 + 92,160 + 2 = 92,167.
std::string header_line(const std::string& name, std::size_t value_bytes) {
  return name + ": " + std::string(value_bytes, 'a') + "\r\n";
}

}  // namespace

// The three X- headers each stay under the line limit of 102,400 bytes. Two come to 184,334 bytes
// and the third brings them to 276,501, past 262,144, so X-C is the one named. The cut body is 18
// bytes, the length of "<title>cut</title>". The slow case's words stop before the elapsed time,
// which can vary.
const std::vector<UnusableAnswer>& unusable_answers() {
  static const std::vector<UnusableAnswer> all = {
      {"a body past the 50 MiB cap", "huge", past_body_cap(),
       "with a body larger than 52428800 bytes, the most this client reads."},
      {"gzip that does not inflate", "gzip",
       raw_http(200, "text/html", "this is not gzip at all", "Content-Encoding: gzip\r\n"),
       "with a body that does not decode as its Content-Encoding says"},
      {"an HTTP/2-only answer",
       "h2",
       {HTTP2_PREFACE, 0},
       "\"Received HTTP/0.9 when not allowed.\"); it may speak HTTP/2 only"},
      {"a 1 MB status line", "status", long_status_line(),
       "with a status line longer than the 102,400 bytes this client reads in one line"},
      {"a 150 KB header line on a 404", "header",
       raw_http(404, "text/html", "gone", header_line("Content-Security-Policy", 150 * 1024)),
       "with status 404, but its headers are past what Zelto reads: one of its header lines "
       "is longer than the 102,400 bytes this client reads in one line"},
      {"headers past what browsers read", "headers",
       raw_http(200, "text/html", "many",
                header_line("X-A", 90 * 1024) + header_line("X-B", 90 * 1024) +
                    header_line("X-C", 90 * 1024)),
       "its headers come to more than 262,144 bytes, the most browsers read, and its X-C "
       "header (92,167 bytes) went past that"},
      {"a body shorter than its Content-Length",
       "cut",
       {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000\r\n"
        "Connection: close\r\n\r\n<title>cut</title>",
        0},
       "with status 200, but its body was cut short: the connection closed after 18 of the "
       "1,000 bytes its Content-Length announced. The page was not read."},
      {"a body that trickles past the timeout",
       "slow",
       {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n"
        "Connection: close\r\n\r\n",
        0, 100},
       "with status 200, but its body arrived too slowly: the request timed out after",
       true},
  };
  return all;
}

}  // namespace zelto::testkit
