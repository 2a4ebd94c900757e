// HTML extract: the page record of any body, as an HTML page and as XHTML.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crawl/crawler/html/extract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  using zelto::crawl::extract;
  (void)extract("http://fuzz.test/dir/page.html", body, "text/html", "text/html");
  if (size < 4096)
    (void)extract("http://fuzz.test/x", body, "application/xhtml+xml",
                  "application/xhtml+xml; charset=windows-1252");
  return 0;
}
