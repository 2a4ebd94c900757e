// A scripted answer of the fixture server: what one request to one path
// gets back, down to how the bytes travel (delay, chunks, a slow drip, a
// dropped connection).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelto::testkit {

// How the server ends a connection instead of answering.
enum class Drop {
  None,   // answer normally
  Close,  // close the connection without an answer (the client reads end of stream)
  Reset,  // reset the connection (the client reads "connection reset by peer")
};

struct Answer {
  int status = 200;
  // Sent in this order, after the server's own Content-Type and Content-Length.
  std::vector<std::pair<std::string, std::string>> headers;
  // The body. Unset: the static file at the request's path when a folder is
  // served and has one, else a short page naming the status for 4xx and 5xx
  // and nothing for the rest.
  std::optional<std::string> body;
  // Empty: taken from the static file, or "text/html; charset=utf-8" for a
  // body given here.
  std::string content_type;
  std::string location;     // sets Location (a redirect when status is 3xx)
  std::string retry_after;  // sets Retry-After (seconds or an HTTP date)
  double delay = 0;         // seconds to wait before answering
  bool gzip = false;        // send the body gzip-compressed with Content-Encoding: gzip
  bool chunked = false;     // send the body with Transfer-Encoding: chunked
  size_t drip_bytes = 0;    // above 0: send the body in pieces of this many bytes...
  double drip_pause = 0;    // ...waiting this many seconds before each piece after the first
  Drop drop = Drop::None;   // end the connection instead of answering (after the delay)

  // The common shapes, for short test tables.
  static Answer with_status(int status, std::optional<std::string> body = std::nullopt);
  static Answer html(std::string body, int status = 200);
  static Answer redirect(std::string location, int status = 301);
  static Answer dropped(Drop how, double delay = 0);

  Answer& header(std::string name, std::string value);
};

// The gzip form of data (a single gzip member, as servers send it).
std::string gzip_compress(std::string_view data);

}  // namespace zelto::testkit
