// Google Drive and Sheets requests of the Drive send: the call operation,
// its error, the wording of Drive's refusals, the upload with its link
// fix-up. The Google account and its token come from the sign-in's token
// store.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/errors.h"
#include "core/json.h"
#include "sources/google/google.h"

namespace zelto::xlsx {

// An error answer of Drive or Sheets: its status, Google's message (or a
// fallback) and the whole answer text.
class DriveError : public Error {
 public:
  DriveError(int code, const std::string& message, std::string raw = "")
      : Error(message), code(code), raw(std::move(raw)) {}
  int code;
  std::string raw;
};

// One request: a JSON body, or raw bytes with their content type.
struct CallRequest {
  std::string method, url, token;
  std::optional<Json> json;
  std::optional<std::string> raw;
  std::string ctype = "application/json";
};

// Makes one request and gives its JSON answer; throws DriveError for an
// error answer. A test hands its own to reach a stand-in.
using Call = std::function<Json(const CallRequest&)>;

// The real call: HTTPS through the shared client, the token as Bearer,
// 180 s per wait, ZELTO_CA_FILE honoured.
Json http_call(const CallRequest& r);

// The error of an error answer (status, body), as http_call throws it.
DriveError drive_error(int status, const std::string& body);

// Percent-encoding for a query: every byte but letters, digits, "_.-~/".
std::string urllib_quote(std::string_view s);

// The user's wording of a Drive error answer, or "" when there is none.
using google::drive_said;

// Uploads the saved workbook of record r into folder as a Google Sheet
// through drive, then re-points its links between tabs through req.
// Gives {"url", "name", "flags", "rows", "links_fixed", "compared_with"}.
Json upload(const Json& r, const std::string& token, const std::string& folder, const Call& drive,
            const Call& req);

// The send with its request function given: every request goes through
// call and no token is fetched.
Json send_drive(const std::filesystem::path& run, const std::string& email, const Call& call);

}  // namespace zelto::xlsx
