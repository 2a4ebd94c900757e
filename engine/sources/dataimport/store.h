// The kept imports store: one folder per site in the data folder's
// "imports", one folder per kept import holding the kept copy ("file" and
// the chosen file's extension) and its description "meta.json".
#pragma once

#include <filesystem>
#include <string>

#include "core/json.h"

namespace zelto::dataimport {

namespace fs = std::filesystem;

std::string site_key(const std::string& host);
// The site folder; refuses the site keys "." and "..". Creates nothing.
fs::path kept_dir(const std::string& host);
// The crawl's start address, "" when it has none. Throws for a run folder
// without a crawl database.
std::string run_start(const std::string& run);
std::string host_of(const std::string& address);

}  // namespace zelto::dataimport
