// The site icon's readers: the first byte picks the reader. An icon answer
// is served by a loopback stand-in on 127.0.0.1 (the second byte picks the
// status, the third the content type the site claims, the rest is the
// body) and read as the icon fetch reads it: "" or a data address of a
// raster type whose bytes are exactly the body, for a 200 only, whatever
// type the site claimed. A home page is read for its icon links: each one
// kept is an address neither empty nor a data address.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/http.h"
#include "folders/runs/icon_read.h"
#include "stand_in.h"

namespace {

using zelto::fuzzing::StandIn;

constexpr const char* CLAIMED_TYPES[] = {"image/png", "image/svg+xml", "text/html", "image/x-icon",
                                         "application/octet-stream"};
constexpr const char* RASTER_PREFIXES[] = {"data:image/png;base64,", "data:image/gif;base64,",
                                           "data:image/jpeg;base64,", "data:image/webp;base64,",
                                           "data:image/x-icon;base64,"};

void check_icon(const std::string& found, int status, std::string_view body) {
  if (found.empty()) return;
  if (status != 200) __builtin_trap();
  std::size_t comma = std::string::npos;
  for (const char* prefix : RASTER_PREFIXES) {
    if (found.starts_with(prefix)) comma = std::string_view(prefix).size();
  }
  if (comma == std::string::npos) __builtin_trap();
  gsize length = 0;
  guchar* bytes = g_base64_decode(found.c_str() + comma, &length);
  const bool same = std::string_view(reinterpret_cast<const char*>(bytes), length) == body;
  g_free(bytes);
  if (!same) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  if (data[0] % 2 == 0) {
    const int status = zelto::fuzzing::status_of(data[1]);
    const std::string_view body(reinterpret_cast<const char*>(data + 3), size - 3);
    StandIn::shared().answer(status, body,
                             CLAIMED_TYPES[data[2] % (sizeof CLAIMED_TYPES / sizeof(char*))]);
    static const std::string address = StandIn::shared().base() + "/favicon.ico";
    check_icon(zelto::runs::fetch_icon({address}), status, body);
  } else {
    const std::string html(reinterpret_cast<const char*>(data + 1), size - 1);
    for (const std::string& href : zelto::runs::linked_icons(html)) {
      if (href.empty() || href.starts_with("data:")) __builtin_trap();
      (void)zelto::http::resolve_location("https://www.example.com/shop/", href);
    }
  }
  return 0;
}
