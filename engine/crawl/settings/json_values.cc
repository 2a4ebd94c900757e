/*
 * Reads loosely shaped JSON without throwing on a missing key or an unexpected type, and turns
 * values into text. Lookups hand back a shared null instead of failing, and the emptiness and
 * membership tests accept that null, so callers can chain them without checking each step. Nothing
 * here changes the JSON it is given.
 */
#include "json_values.h"

#include <algorithm>

namespace zelto::settings {

bool truthy(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return false;
    case Json::value_t::boolean:
      return v.get<bool>();
    case Json::value_t::number_integer:
      return v.get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned:
      return v.get<std::uint64_t>() != 0;
    case Json::value_t::number_float:
      return v.get<double>() != 0;
    // Only the length counts for text, so "0" and "false" are truthy.
    case Json::value_t::string:
      return !v.get_ref<const std::string&>().empty();
    default:
      return !v.empty();
  }
}

const Json& member(const Json& obj, std::string_view key) {
  // Static, so the returned reference outlives the call. A reference to a found value lives only
  // as long as that value stays in obj.
  static const Json kNull = nullptr;
  if (!obj.is_object()) return kNull;
  auto it = obj.find(std::string(key));
  return it == obj.end() ? kNull : *it;
}

std::string text_of(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_float()) return float_repr(v.get<double>());
  // Must precede the next test, because is_number_integer is also true for unsigned values, and
  // one above the int64 range would come out wrong there.
  if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_null()) return "None";
  return dumps(v);
}

std::string general_number(double value) {
  std::string text = float_repr(value);
  return text.ends_with(".0") ? text.substr(0, text.size() - 2) : text;
}

bool holds(const Json& list, const Json& value) {
  // A value that is not an array holds nothing, so the null from member can be passed straight in.
  return list.is_array() && std::find(list.begin(), list.end(), value) != list.end();
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace zelto::settings
