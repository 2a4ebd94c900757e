/*
 * Builds a JSON object from a SQLite row, passing each column that has a key through the
 * single-value conversion.
 */
#include "core/sqlite_json.h"

namespace zelto::sql {

Json json_of(const Value& v) {
  if (v.is_null()) return nullptr;
  if (v.is_int()) return v.as_int();
  if (v.is_real()) return v.as_real();
  return v.as_text();
}

Json object_of(const Row& row, const std::vector<std::string_view>& keys) {
  Json out = Json::object();
  for (std::size_t i = 0; i < keys.size() && i < row.size(); ++i) {
    // A key listed twice keeps the later column's value.
    out[std::string(keys[i])] = json_of(row[i]);
  }
  return out;
}

}  // namespace zelto::sql
