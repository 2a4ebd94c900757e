// The bot view's reader of the pages it asks again as each agent, over any
// body: the first byte picks the media type the answer came with and the
// status it had; the rest is the body, whose visible words are counted as
// the comparison of a visitor's and each agent's answer counts them. None
// may throw, and no body gives more words than it has bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crawl/botview/botview.h"

namespace {

constexpr std::string_view TYPES[] = {"text/html",
                                      "text/html; charset=iso-8859-1",
                                      "application/xhtml+xml",
                                      "",
                                      "text/plain",
                                      "application/json",
                                      "TEXT/HTML",
                                      "image/svg+xml"};
constexpr int STATUSES[] = {200, 403, 429, 0, 301, 503, 404, 999};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::int64_t n = zelto::botview::words(body, TYPES[data[0] % 8]);
  if (n < 0 || static_cast<std::size_t>(n) > body.size()) __builtin_trap();
  if (zelto::botview::label_of(STATUSES[(data[0] / 8) % 8]).empty()) __builtin_trap();
  return 0;
}
