// The patterns every crawl leaves out, kept in the crawl settings file of
// the data folder, as crawl words for a new crawl started by the window.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zelto::bridge {

// "--exclude=<pattern>" for each pattern of the file's every-crawl list
// that words does not already exclude, in the file's order. Throws
// zelto::Error with a sentence when the file cannot be read.
std::vector<std::string> every_crawl_exclusions(const std::filesystem::path& data,
                                                const std::vector<std::string>& words);

}  // namespace zelto::bridge
