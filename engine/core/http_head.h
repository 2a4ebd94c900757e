// Answers the client does not read: more header bytes than a browser
// takes, one header or status line longer than libcurl reads, bytes that
// are no HTTP/1 answer, an answer cut short or too slow after its status
// line. The site answered, so such a page is at fault, not
// the site's reachability.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/http.h"

namespace zelto::http {

// The most header bytes of one answer a client reads, as browsers do
// (Chromium takes 256 KiB). libcurl itself reads no header line longer
// than CURL_MAX_HTTP_HEADER (100 KiB in Debian's build) whatever the total.
inline constexpr std::size_t MAX_HEAD = 256 * 1024;
// The opening words of every failure whose answer came but could not be
// used (HeadTooLarge, BadAnswer, a body past the cap, a coding that does
// not decode), so a stored failure tells a page the site answered from one
// where nothing answered.
inline constexpr std::string_view SITE_ANSWERED = "The site answered ";
// Words of every HeadTooLarge message, so a stored failure tells an answer
// the client could not read from no answer at all.
inline constexpr std::string_view HEAD_PAST_READ = "but its headers are past what Zelto reads";

// The RequestError of such an answer, kind "HeadTooLarge"; the message
// names the status and the header, with its size.
class HeadTooLarge : public RequestError {
 public:
  HeadTooLarge(int status, const std::string& message)
      : RequestError("HeadTooLarge", message), status(status) {}
  int status;  // the status line's code
};

// An answer that is no HTTP answer the client reads: a status line past
// libcurl's line limit, or bytes that are not HTTP/1 (an HTTP/2-only
// server). Its kind stays "ProtocolError", as callers that sort failures
// by kind expect.
class BadAnswer : public RequestError {
 public:
  explicit BadAnswer(const std::string& message) : RequestError("ProtocolError", message) {}
};

// An answer whose status line came and whose rest did not: the connection
// closed before its headers or its body were whole ("cut short"), or the
// time limit ran out while they came (too slow). The site answered; the
// message names the status and what was missing. Its kind stays
// "ReadError" or "ReadTimeout", as callers that sort failures by kind
// expect.
class CutAnswer : public RequestError {
 public:
  CutAnswer(std::string kind, int status, const std::string& message)
      : RequestError(std::move(kind), message), status(status) {}
  int status;  // the status line's code
};

// Whether the site sent the answer behind this failure (one the client
// could not use: its head, its body past the cap, a coding that does not
// decode, an answer cut short or too slow) rather than nothing at all. Such a failure is that
// page's fault: asking again gets the same bytes, and the site is up.
bool site_answered(const RequestError& e);

}  // namespace zelto::http
