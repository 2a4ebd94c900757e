// Address normalisation: any text, alone and against a base; what comes out
// can be split, is its own normal form, and the scope test takes it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "crawl/crawler/address/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  using namespace zelto::crawl;
  for (auto n : {normalize(in), normalize(in, "http://fuzz.test/a/b?c#d")}) {
    if (!n) continue;
    (void)split_url(*n);                       // a normal form always splits
    if (normalize(*n) != n) __builtin_trap();  // a normal form is its own normal form
    (void)same_site(*n, "fuzz.test");
  }
  try {
    (void)split_url(in);
  } catch (const UrlError&) {
  }
  return 0;
}
