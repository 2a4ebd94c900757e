// Whole numbers out of outside JSON answers, where get<long long>() would
// wrap a large unsigned value or be undefined for a float out of range.
#pragma once

#include <optional>

#include "core/json.h"

namespace zelto {

// A JSON number as a long long: an integer that fits, or a float's whole
// part when that fits; nullopt for a value out of range, NaN, or no number.
std::optional<long long> whole_number(const Json& value);

}  // namespace zelto
