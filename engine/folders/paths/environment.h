// Small readers of the process environment shared by the module's files.
#pragma once

#include <optional>
#include <string>

namespace zelto::paths {

// The variable's value when it is set and not empty.
std::optional<std::string> env_value(const char* name);

// The home folder: HOME, else the current account's entry in the user
// database, else "/".
std::string home_dir();

}  // namespace zelto::paths
