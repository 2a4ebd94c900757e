// One check of a run prepared for the people who read the outputs.
#pragma once

#include <optional>
#include <string_view>

#include "core/json.h"
#include "library.h"

namespace zelto::library {

// Needs texts of checks that wait for a value the user cannot enter
// anywhere yet contain this marker.
inline constexpr std::string_view NO_INPUT = "the app has no place";

// Fills the check record c (a JSON object with "check_id") with the
// library's wording: title, means, fix, rule, category (category_of) and
// guess always;
// acceptance and severity when the library has them; needs cleaned; ai_note
// for a guess check. Changes c in place and returns it. Throws zelto::Error
// when c has no "check_id".
Json& dress(Json& c, const Library& lib = shared());

// True when the check was not checkable only because the user has nowhere
// to give what it needs: state "cant" and needs holding NO_INPUT.
bool awaits_input(std::string_view state, std::optional<std::string_view> needs);

// A record field as text: absent or null give "", other values their JSON text.
std::string text_of(const Json& record, const char* key);

}  // namespace zelto::library
