// Storing an import as a crawl folder that the rest of the system reads like
// one it crawled itself, with its ledger and pages list, and the import's
// date text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "vocabulary.h"

namespace zelto::import {

// The date text of a moment in the computer's zone (TZ, else
// /etc/localtime), named: "Monday, March 3, 2025, 9:05 AM CST" in Chicago,
// "Monday, March 3, 2025, 3:05 PM UTC" in UTC.
std::string when(double unix_seconds);

// ledger.json written under a temporary name and renamed into place.
void write_ledger(const std::filesystem::path& out, const Json& led);

// The import ledger (ledger.json), sixteen members in a fixed order.
// `site`: the normalised start address, or nothing when none could be had.
Json store(const ImportResult& result, const std::filesystem::path& out,
           const std::optional<std::string>& site, const std::string& src_file);

}  // namespace zelto::import
