// Small helpers over JSON values shared by the settings files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace zelto::settings {

// Empty in the settings' sense: null, false, 0, "", [] or {}.
bool truthy(const Json& v);

// obj[key] when obj is an object that has it, else null.
const Json& member(const Json& obj, std::string_view key);

// A number or text as a command-line word: 2, 3.0, 0.5, the text itself.
std::string text_of(const Json& v);

// A number in its shortest general form, for sentences: 50, 2.5.
std::string general_number(double value);

// True when list (an array) holds value.
bool holds(const Json& list, const Json& value);

std::string join(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace zelto::settings
