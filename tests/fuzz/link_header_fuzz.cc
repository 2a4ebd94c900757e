// The HTTP Link header over any value: entries come back in order, each
// parameter name in lower case, and text that is no entry is passed over.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/link_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view value(reinterpret_cast<const char*>(data), size);
  for (const auto& [target, params] : zelto::parse_link_header(value)) {
    if (target.size() > value.size()) __builtin_trap();
    for (const auto& [name, v] : params) {
      for (char c : name) {
        if (c >= 'A' && c <= 'Z') __builtin_trap();
      }
    }
  }
  return 0;
}
