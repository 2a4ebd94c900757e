// Small readers of the JSON the link module is given or reads from files.
#pragma once

#include <string>

#include "core/json.h"

namespace zelto::link::values {

// "Empty": absent, null, false, 0, "", [] or {}.
inline bool empty(const Json& v) {
  if (v.is_null()) return true;
  if (v.is_boolean()) return !v.get<bool>();
  if (v.is_number()) return v.get<double>() == 0;
  if (v.is_string()) return v.get_ref<const std::string&>().empty();
  if (v.is_array() || v.is_object()) return v.empty();
  return false;
}

// The member k of o, or null when o is no object or lacks it.
inline const Json& member(const Json& o, const char* k) {
  static const Json none;
  if (!o.is_object()) return none;
  auto it = o.find(k);
  return it == o.end() ? none : *it;
}

}  // namespace zelto::link::values
