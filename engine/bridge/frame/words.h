// The command words an engine process was started with.
#pragma once

#include <string>
#include <vector>

namespace zelto::bridge {

using Words = std::vector<std::string>;

// The program's version, written in run log headers.
inline constexpr const char* VERSION = ZELTO_VERSION;

}  // namespace zelto::bridge
