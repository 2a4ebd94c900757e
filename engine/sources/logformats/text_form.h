// How a JSON value from a log is written where a record wants text.
#pragma once

#include <string>

#include "core/json.h"

namespace zelto::logformats {

// Text as it stands, whole numbers in decimal, other numbers in their
// shortest round-trip form, true/false as words, lists and maps as JSON.
std::string text_form(const Json& value);

}  // namespace zelto::logformats
