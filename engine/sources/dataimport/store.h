// The kept imports store: one folder per site in the data folder's
// "imports", one folder per kept import holding the kept copy ("file" and
// the chosen file's extension) and its description "meta.json".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "dataimport.h"

namespace zelto::dataimport {

namespace fs = std::filesystem;

// The folder of the site any spelling names (its key, address or start
// address), found under the host alone where an earlier version kept it;
// refuses the site keys "." and "..". Creates nothing but that copy.
fs::path kept_dir(const std::string& site);

// The kept copy of an import folder: its first entry named "file…".
std::optional<fs::path> kept_copy(const fs::path& folder);

// The descriptions of the kept imports in a site's folder, in the order
// they were kept: by "added", then by "seq".
Json kept_in(const fs::path& dir);

// A description's place among its site's kept imports ("seq"), 0 for one
// an earlier version kept without it.
std::int64_t seq_of(const Json& meta);

}  // namespace zelto::dataimport
