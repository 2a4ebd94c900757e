// The entry the Connections module loads by name to post one message: it
// sits below this module and may not link it.
#include "chat.h"
#include "core/c_text.h"

// Takes {"service", "title", "lines", "url"} as JSON text and returns the
// post's record ({"ok", "status"?, "error"?}) as JSON text; an address that
// cannot be posted to gives {"ok": false, "error": <sentence>}. The caller
// frees the text.
extern "C" char* zelto_chat_post_request(const char* request) {
  zelto::Json record;
  try {
    const zelto::Json in = zelto::loads(request ? request : "{}");
    record = zelto::chat::post(in.value("service", ""), in.value("title", ""),
                               in.value("lines", std::vector<std::string>{}),
                               in.value("url", std::string()));
  } catch (const std::exception& e) {
    record = zelto::Json{{"ok", false}, {"error", e.what()}};
  }
  return zelto::malloc_copy(zelto::dumps(record));
}
