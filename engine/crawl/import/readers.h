// The export readers, the import preview, and the stops they end with.
#pragma once

#include "tables.h"

namespace zelto::import {

// The generic reader: any table, its columns matched by name (or, without a
// header row, by value). Throws ExportError with the sentence for the user.
ImportResult read_csv(const std::string& path, const Json& override_map = nullptr,
                      const std::string& tool = "",
                      std::optional<std::string> preset = std::nullopt);

// An integer from a cell: "1,234" -> 1234, "12.9" -> 12, anything else 0.
long long num(std::string_view cell);
// A count from a cell as num reads it; none for an empty cell.
std::optional<long long> count_of(std::string_view cell);

ImportResult read_screamingfrog(const std::string& path, const std::string& inlinks_path);
ImportResult read_sitebulb(const std::string& path);
ImportResult read_siteone(const std::string& path);

// The reader that a tool name chooses, given what it needs.
ImportResult read_export(const std::string& tool, const std::string& path, const Json& override_map,
                         const std::string& tool_name, const std::string& inlinks_path);

// How an export will be read: one JSON object (the dialog's answer).
Json preview(const std::string& path, const Json& override_map = nullptr,
             std::optional<std::string> tool = std::nullopt);

// The file name of a path: its text after the last "/".
std::string base_name(const std::string& path);

}  // namespace zelto::import
