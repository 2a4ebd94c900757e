// Opening with the system: web and mail addresses in their handlers, and
// files or folders only within the download, data and runs folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelto::app {

// True for http, https and mailto addresses (scheme case-insensitive).
bool openable_url(const std::string& url);

// The folders whose files may be opened or revealed.
std::vector<std::filesystem::path> allowed_folders();

// True when `path` (resolved, symbolic links followed) lies in one of the folders.
bool inside_allowed(const std::filesystem::path& path,
                    const std::vector<std::filesystem::path>& folders);

// True when `path` is one of the data folder's own files (secrets, settings,
// markers): anything in the data folder outside its runs folder, and every
// file named secrets.json. The folders themselves are not files.
bool data_file(const std::filesystem::path& path, const std::optional<std::filesystem::path>& data,
               const std::filesystem::path& runs);

// nullopt on success, else the error text.
std::optional<std::string> open_url(const std::string& url);
std::optional<std::string> open_path(const std::string& path, bool reveal);

}  // namespace zelto::app
