// Names from outside (run folder names, host keys, file names) become one
// path component only after this check: no "/", "\", "." or "..", no NUL or
// control characters, not empty, at most 255 bytes.
#pragma once

#include <filesystem>
#include <string_view>

namespace zelto {

bool is_safe_component(std::string_view name);

// Throws UnsafeNameError: 'The run name "../x" is not a single folder name;
// use a name without "/", "\", "..", or control characters.' where `what`
// is "run name", "host key", "file name"…
void require_safe_component(std::string_view name, std::string_view what);

// parent / name after require_safe_component.
std::filesystem::path safe_child(const std::filesystem::path& parent, std::string_view name,
                                 std::string_view what);

}  // namespace zelto
