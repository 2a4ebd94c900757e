// A stored SQLite value as JSON: NULL as null, integers and reals as
// numbers, text and blobs as strings.
#pragma once

#include "core/json.h"
#include "core/sqlite.h"

namespace zelto::sql {

Json json_of(const Value& v);

}  // namespace zelto::sql
