// French grammar through grammalecte-cli, when it is installed.
#pragma once

#include <optional>
#include <string>

#include "core/json.h"

namespace zelto::textcheck {

bool grammar_available();
// (sentence, message) pairs for the questioned spans of a French text, one
// paragraph a line; nullopt when grammalecte-cli is missing or fails.
std::optional<Json> french_grammar(const std::string& text);

}  // namespace zelto::textcheck
