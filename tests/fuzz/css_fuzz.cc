// The stylesheet reader over any bytes: the addresses of a fetched
// stylesheet's url() values and @import rules, and the imports of an inline
// <style> element's text. Every address given is an absolute http or https
// address, each once, at most 2000 of them.
//
// Dictionary: css.dict
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "crawl/crawler/html/css_refs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::string_view base : {"https://www.example.com/assets/css/site.css",
                                "http://127.0.0.1:8080/a%20b/style.css?v=1"}) {
    const auto refs = zelto::crawl::css_refs(base, text);
    if (refs.size() > 2000) __builtin_trap();
    std::set<std::string> seen;
    for (const std::string& ref : refs) {
      if (!ref.starts_with("http://") && !ref.starts_with("https://")) __builtin_trap();
      if (!seen.insert(ref).second) __builtin_trap();
    }
  }
  (void)zelto::crawl::css_imports(text);
  return 0;
}
