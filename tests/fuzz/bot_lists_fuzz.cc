// The bot address list reader over any answer, for every list Zelto keeps,
// and the network reader over the same text: a normal answer's every
// prefix reads as a network.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/errors.h"
#include "sources/ranges/ranges.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace r = zelto::ranges;
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  try {
    r::Network n = r::parse_network(raw);
    (void)n.text();
  } catch (const zelto::ParseError&) {
  }
  for (const r::Source& source : r::SOURCES) {
    try {
      zelto::Json list = r::normal(source.list, raw);
      if (!list.contains("prefixes")) continue;
      for (const zelto::Json& p : list["prefixes"]) {
        for (const char* key : {"ipv4Prefix", "ipv6Prefix"}) {
          if (!p.is_object() || !p.contains(key) || !p[key].is_string()) continue;
          (void)r::parse_network(p[key].get<std::string>()).text();
        }
      }
    } catch (const zelto::ParseError&) {
    }
  }
  return 0;
}
