// Answers the client does not read: more header bytes than a browser
// takes, one header or status line longer than libcurl reads, bytes that
// are no HTTP/1 answer, an answer cut short or too slow after its status
// line. The site answered, so such a page is at fault, not
// the site's reachability.
#pragma once

#include <cstddef>
#include <optional>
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

// The most bytes of request head (request line and headers) libcurl builds,
// its DYN_HTTP_REQUEST: a longer request is refused before a byte is sent,
// as "Out of memory".
inline constexpr std::size_t MAX_REQUEST_HEAD = 1024 * 1024;

// A request the client never sent: its address, with its headers, is past
// what it sends, or libcurl could not build it. Its kind is "InvalidURL", as
// for an address libcurl cannot read. The site heard nothing, so such a
// failure is the address's alone, never the site's silence, and asking
// again fails the same way.
class NotSent : public RequestError {
 public:
  explicit NotSent(const std::string& message) : RequestError("InvalidURL", message) {}
};

// The NotSent of a request to url with these headers when together they come
// near MAX_REQUEST_HEAD (libcurl adds a few headers of its own), else none.
std::optional<NotSent> too_long(const std::string& url, const Headers& headers);

// Whether no request went out for this failure: NotSent, or an address the
// client could not read (kind "InvalidURL").
bool never_sent(const RequestError& e);

// Whether the site sent the answer behind this failure (one the client
// could not use: its head, its body past the cap, a coding that does not
// decode, an answer cut short or too slow) rather than nothing at all. Such a failure is that
// page's fault: asking again gets the same bytes, and the site is up.
bool site_answered(const RequestError& e);

}  // namespace zelto::http
