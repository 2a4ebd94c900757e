// Whole numbers out of outside JSON answers, where get<long long>() would
// wrap a large unsigned value or be undefined for a float out of range.
#pragma once

#include <optional>

#include "core/json.h"

namespace zelto {

// A JSON number as a long long: an integer that fits, or a float's whole
// part when that fits; nullopt for a value out of range, NaN, or no number.
std::optional<long long> whole_number(const Json& value);

// A JSON number that counts or names something, within [0, most]: an
// integer, or a float with no fraction; nullopt for any other value (a
// negative number, one past `most`, a fraction, no number). For values an
// outside answer gives that code then adds or stores as a fixed-width
// integer.
std::optional<long long> count_within(const Json& value, long long most);

}  // namespace zelto
