// The robots.txt a crawl obeys in place of the live file: the draft saved
// for the site in robots.txt tester ("--robots-draft"), or the text of a
// file ("--robots-draft-file FILE"). The live file is still read and kept
// for the checks.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "../frame/job_frame.h"

namespace zelto::bridge {

// The draft for the crawl of the site `key`: the file's text when a file is
// named, else with `saved` the draft saved for the site; nullopt when there
// is none. Throws Error with a sentence when the file cannot be read, so a
// crawl refuses to start rather than obey the live file unasked.
std::optional<std::string> robots_draft_for(const std::filesystem::path& data,
                                            const std::string& key, bool saved,
                                            const std::string& file);

// The note of a crawl asked for the saved draft of a site that has none:
// it obeys the live file.
void note_no_saved_draft(Job& job, const std::string& key);

}  // namespace zelto::bridge
