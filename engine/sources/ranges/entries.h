// The one reading of a stored prefix entry, shared by the reader and the
// normaliser.
#pragma once

#include <string>

#include "core/json.h"

namespace zelto::ranges {

// The entry's ipv4Prefix when it is a non-empty text, else its ipv6Prefix
// under the same test, else "" (also for an entry that is not an object).
inline std::string prefix_of(const Json& entry) {
  if (!entry.is_object()) return "";
  for (const char* key : {"ipv4Prefix", "ipv6Prefix"}) {
    auto it = entry.find(key);
    if (it != entry.end() && it->is_string() && !it->get<std::string>().empty())
      return it->get<std::string>();
  }
  return "";
}

}  // namespace zelto::ranges
