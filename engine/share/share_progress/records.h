// The shares record on this computer (see share_progress.h).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "share_progress.h"

namespace zelto::follow {

std::filesystem::path runs_folder();
// follow.json as it is now: {"shares": [...], "closing": [...]}.
Json read_records();
// Reads the records afresh under their lock, changes them, writes them
// and the follow-live marker.
void change_records(const std::function<void(Json& records)>& change);
std::string key_item(const std::string& id);
// The shares record the window reads: each share with its link put back
// together with its key; shares past their closing left out.
Json answer(const Json& records, double now);

}  // namespace zelto::follow
