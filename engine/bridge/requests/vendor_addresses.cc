/*
 * Looks a name up in the fixed table before reading its environment variable, so an unlisted name
 * throws and an unset variable gives "".
 */
#include "vendor_addresses.h"

#include <cstdlib>

#include "core/errors.h"

namespace zelto::bridge {

std::string vendor_address(std::string_view name) {
  for (const auto& row : VENDOR_ADDRESSES) {
    if (row.name != name) continue;
    const std::string var = "ZELTO_VENDOR_" + std::string(name);
    const char* set = std::getenv(var.c_str());
    return set ? std::string(set) : std::string();
  }
  throw Error("There is no vendor address named " + std::string(name) + ".");
}

}  // namespace zelto::bridge
