// The text of a failure that is not a tool's own refusal: the error's type
// name, a colon and a blank, and its message, cut to 800 characters.
#pragma once

#include <exception>
#include <string>

namespace zelto::mcp {

std::string internal_text(const std::exception& e);

}  // namespace zelto::mcp
