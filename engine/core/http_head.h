// An answer whose head the client does not read: more header bytes than a
// browser takes, or one header line longer than libcurl reads. The site
// answered, so such a page is at fault, not the site's reachability.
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

}  // namespace zelto::http
