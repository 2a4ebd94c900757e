#include "core/sqlite_json.h"

namespace zelto::sql {

Json json_of(const Value& v) {
  if (v.is_null()) return nullptr;
  if (v.is_int()) return v.as_int();
  if (v.is_real()) return v.as_real();
  return v.as_text();
}

}  // namespace zelto::sql
