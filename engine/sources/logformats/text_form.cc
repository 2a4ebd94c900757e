#include "text_form.h"

namespace zelto::logformats {

std::string text_form(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return value.dump();
  if (value.is_number_float()) {
    return float_repr(value.get<double>());
  }
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_null()) return "";
  return dumps(value);
}

}  // namespace zelto::logformats
