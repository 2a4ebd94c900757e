// Reads one day file as a stream: the members of its "pages" and "devices"
// maps go to a callback one entry at a time and are never held together,
// the other members come back as a small record.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/json.h"

namespace zelto::clarity {

// (map name "pages" or "devices", entry key, entry value)
using DayEntry = std::function<void(const std::string&, std::string&&, Json&&)>;

// The day record without its two maps; nullopt when the file cannot be read
// or is not a JSON object (the callback may then have seen some entries).
std::optional<Json> read_day(const std::filesystem::path& file, const DayEntry& on_entry);

// The same, each entry handed over with the members of the head read before
// it (the head, date and days first, as the archive writes them).
using DayEntryWithHead =
    std::function<void(const Json&, const std::string&, std::string&&, Json&&)>;
std::optional<Json> read_day_with_head(const std::filesystem::path& file,
                                       const DayEntryWithHead& on_entry);

}  // namespace zelto::clarity
