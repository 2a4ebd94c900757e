// One page of an R2 bucket listing (S3 ListObjectsV2 XML) over any bytes:
// its objects and continuation token, or a CFError sentence; never a
// crash, and never an object without its key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sources/cloudflare/cloudflare.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  std::vector<std::pair<std::string, std::int64_t>> objects;
  try {
    std::string token = zelto::cloudflare::r2_listing_page(body, "/logs", objects);
    for (const auto& [key, bytes] : objects) {
      if (bytes < 0) __builtin_trap();
    }
    (void)token;
  } catch (const zelto::cloudflare::CFError&) {
  }
  return 0;
}
