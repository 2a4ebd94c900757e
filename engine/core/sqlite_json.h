// A stored SQLite value as JSON: NULL as null, integers and reals as
// numbers, text and blobs as strings.
#pragma once

#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/sqlite.h"

namespace zelto::sql {

Json json_of(const Value& v);
// The row as an object: column i under keys[i], as far as both go.
Json object_of(const Row& row, const std::vector<std::string_view>& keys);

}  // namespace zelto::sql
