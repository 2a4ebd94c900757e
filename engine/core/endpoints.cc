#include "core/endpoints.h"

#include <cstdlib>

#include "core/errors.h"

namespace zelto {

std::string endpoint(std::string_view name) {
  for (const auto& e : ENDPOINTS) {
    if (e.name != name) continue;
    std::string variable = "ZELTO_ENDPOINT_" + std::string(name);
    const char* set = std::getenv(variable.c_str());
    std::string base = set && *set ? set : std::string(e.base);
    while (base.ends_with("/")) base.pop_back();
    return base;
  }
  throw Error("The outside service " + std::string(name) + " is not one Zelto knows.");
}

std::string ca_file() {
  const char* f = std::getenv("ZELTO_CA_FILE");
  return f && *f ? f : "";
}

}  // namespace zelto
