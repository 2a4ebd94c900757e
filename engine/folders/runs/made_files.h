// The list of files made from one stored crawl, kept in its run folder as
// files.json so the property's Files card can say what each output made and
// where it went, also once the file has been moved, uploaded or sent away.
// Every output that makes a file from a crawl calls `note_made` once, with
// its own answer, when it has finished writing (and sending) it: the engine
// host's words for the window and the terminal command's writers alike.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/json.h"

namespace zelto::runs {

// The name of the list inside a run folder.
inline constexpr std::string_view MADE_FILES = "files.json";

// Adds to the run's list what an output's answer says it made: the local
// file or folder (its "path", "file" or "folder"), each file of a "files"
// list, and where a delivery took it ("to" "gdrive" with "drive" links and
// "account", "to" "server" with the "sent" places). An entry for the same
// place replaces the older one. `kind` is the Files card's kind ("pdf",
// "workbook", "sheet", "markdown", "zelto", "pack", "export:<destination>").
// A list that cannot be written leaves the made file as it is and says why
// on the standard error: making the file is what was asked.
void note_made(const std::filesystem::path& run, std::string_view kind, const Json& answer);

// The entries `note_made` adds for one answer, without writing them; each
// has "where", "kind", "at" and, by where it is, "path", "name", "url",
// "remote" and "account".
Json made_entries(std::string_view kind, const Json& answer, double at);

}  // namespace zelto::runs
