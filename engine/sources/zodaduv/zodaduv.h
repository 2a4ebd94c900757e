// The client of SEO Gets' MCP server, over MCP's Streamable HTTP transport
// (protocol revision 2025-06-18): one JSON-RPC message per POST, answered as
// JSON or as a Server-Sent Events stream; the handshake, paged tool lists,
// tool calls, and the connection test of the Connections view.
//
//   bridge -m zelto_zodaduv tools | call NAME [JSON] | test
//
// The MCP key is ZELTO_ZODADUV_KEY when it holds one, else the secret
// store's item zelto-seogets-key; the endpoint is ZELTO_ZODADUV_MCP when set, read once when the
// module loads. A redirect to another host carries no Authorization.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/http.h"
#include "core/json.h"

namespace zelto::zodaduv {

extern const std::string URL;
inline constexpr std::string_view KEYCHAIN = "zelto-seogets-key";
inline constexpr std::string_view PROTOCOL = "2025-06-18";
extern const std::vector<std::string_view> PLAN;
inline constexpr int MOST_PAGES = 100;  // of one tool listing

// A failure meant for the user: its text is the whole sentence.
class Fail : public Error {
 public:
  using Error::Error;
};

// The SEO Gets MCP key: ZELTO_ZODADUV_KEY as it is when not empty, else
// the saved one, or "".
std::string key();

// The one message an answer with a status of 200 to 299 holds, or null.
Json _read(const http::Response& answer);

class Session {
 public:
  explicit Session(std::string k = "");

  // One JSON-RPC request (its "result", an empty object when not set) or,
  // with `notify`, one notification (null).
  Json post(const std::string& method, const std::optional<Json>& params = std::nullopt,
            bool notify = false);
  Json open();
  Json tools();
  Json call(const std::string& name, const Json& args = nullptr);

  std::string k;
  std::optional<std::string> sid;
  long long n = 0;
};

Json test();

}  // namespace zelto::zodaduv

extern "C" int zelto_main(int argc, char** argv);
