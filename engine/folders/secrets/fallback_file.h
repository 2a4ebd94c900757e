// The changes the secret store makes to the fallback file, each a whole
// read-change-write under the file's advisory lock so that two engine
// processes changing secrets at once both keep their change.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelto::secrets {

// Sets the item's member (added at the end, or replaced in place).
// Throws zelto::FileError when the file cannot be written.
void file_keep(std::string_view item, std::string_view value);

// Removes the item's member; the file is not touched when it has none.
// Throws zelto::FileError when the file cannot be written.
void file_remove(std::string_view item);

// The item's value as text, "" when it is missing or not a scalar.
std::string file_value(std::string_view item);

}  // namespace zelto::secrets
