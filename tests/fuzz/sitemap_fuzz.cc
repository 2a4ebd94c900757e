// The sitemap reader: gzip recognised and inflated under its cap, then XML,
// feeds and text lists, and the cut-entry trimming of a file cut at its cap.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "crawl/crawler/sitemaps/sitemap_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  using namespace zelto::crawl;
  if (is_gzip(body)) {
    try {
      body = gunzip_sitemap(body).data;
    } catch (const zelto::GzipError&) {
      return 0;
    }
  }
  Sitemap s = parse_sitemap(body, "http://fuzz.test/sitemap.xml");
  if (s.kind.empty()) __builtin_trap();
  (void)parse_sitemap(without_cut_entry(body), "http://fuzz.test/sitemap.xml");
  std::string title;
  (void)html_answer("", body, &title);
  return 0;
}
