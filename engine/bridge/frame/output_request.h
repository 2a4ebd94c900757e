// What the requests that make an output of a stored crawl (the workbook,
// the Google Sheet) share: the run folder their second word names, and the
// place their input map's "to" names.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "frame/words.h"

namespace zelto::bridge {

// The folder of the stored crawl `args[1]` names; a usage error without it,
// an error naming what was to be made when no stored crawl has that name.
std::filesystem::path stored_run_of(const Words& args, std::string_view word,
                                    std::string_view usage, std::string_view made);

// The input map's "to" text: "" for no input, no member or null; an error
// naming the request when the input is not a map or "to" not a text.
std::string to_member(const std::string& input, std::string_view word);

}  // namespace zelto::bridge
