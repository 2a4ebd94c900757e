// The SEO Gets MCP client's reading of one answer over any bytes: the
// first byte picks the content type (an event stream, in any of the forms
// servers write it, or JSON, or a page), the rest is the body. An event
// stream gives the last message with an id or null, never an error; any
// other body gives its value, null when blank, or the client's own
// sentence.
//
// Dictionary: json.dict
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/http.h"
#include "core/json.h"
#include "sources/zodaduv/zodaduv.h"

namespace {

constexpr const char* TYPES[] = {"text/event-stream",
                                 "text/event-stream; charset=utf-8",
                                 "Text/Event-Stream",
                                 "application/json",
                                 "application/json; charset=utf-8",
                                 "text/html",
                                 ""};
constexpr std::size_t N_TYPES = sizeof TYPES / sizeof *TYPES;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string type = TYPES[data[0] % N_TYPES];
  zelto::http::Response answer;
  answer.status = 200;
  if (!type.empty()) answer.headers.set("Content-Type", type);
  answer.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool stream = type.find("text/event-stream") != std::string::npos;
  try {
    const zelto::Json message = zelto::zodaduv::_read(answer);
    if (stream && !message.is_null() && !(message.is_object() && message.contains("id")))
      __builtin_trap();
  } catch (const zelto::zodaduv::Fail&) {
    if (stream) __builtin_trap();  // a stream never refuses: it holds no message
  }
  return 0;
}
